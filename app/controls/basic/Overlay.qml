import QtQuick
import Kiravo

// Dims what lies beneath it and takes the pointer and the keyboard while it is visible.
FocusScope {
    id: overlay

    property alias color: scrim.color

    // The user pressed Escape.
    signal dismissed()

    function followVisibility() {
        if (visible && Window.window)
            forceActiveFocus()
        else
            focus = false
    }

    opacity: visible ? 1 : 0
    onVisibleChanged: followVisibility()

    // Later, because focus that is taken while the item changes parent leaves the window pointing at it for good.
    Window.onWindowChanged: Qt.callLater(followVisibility) // qmllint disable type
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
