import QtQuick
import Kiravo

// Dims what lies beneath it and takes the pointer and the keyboard while it is visible.
FocusScope {
    id: overlay

    property alias color: scrim.color

    // The user pressed Escape.
    signal dismissed()

    opacity: visible ? 1 : 0
    onVisibleChanged: visible ? forceActiveFocus() : focus = false

    Keys.onEscapePressed: dismissed()
    Behavior on opacity { enabled: overlay.Window.window !== null; NumberAnimation { duration: Theme.quick } }

    Rectangle {
        id: scrim
        anchors.fill: parent
        color: Theme.scrim

        MouseArea {
            anchors.fill: parent
            acceptedButtons: Qt.AllButtons
            hoverEnabled: true
            onWheel: wheel => wheel.accepted = true
        }
    }
}
