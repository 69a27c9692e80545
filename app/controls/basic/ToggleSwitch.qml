import QtQuick
import QtQuick.Templates as T
import Kiravo

// A text with a switch at its right edge.
T.Switch {
    id: control

    property string tag

    implicitWidth: implicitContentWidth + rightPadding
    implicitHeight: Theme.controlHeight
    rightPadding: indicator.width + 2 * Theme.grid
    focusPolicy: Qt.TabFocus
    hoverEnabled: enabled
    opacity: enabled ? 1 : Theme.disabledOpacity

    contentItem: TextBlock {
        text: control.text
        elide: Text.ElideRight
        verticalAlignment: Text.AlignVCenter
    }
    indicator: Rectangle {
        readonly property color rest: control.checked ? Theme.accent : Theme.track

        x: control.width - width
        y: (control.height - height) / 2
        width: 38
        height: 22
        radius: height / 2
        color: control.down ? Qt.darker(rest, 1.15) : control.hovered ? Qt.lighter(rest, 1.12) : rest

        Behavior on color { ColorAnimation { duration: Theme.quick } }
        FocusRing { visible: control.visualFocus }

        Rectangle {
            x: 3 + control.visualPosition * (parent.width - width - 6)
            y: 3
            width: 16
            height: 16
            radius: 8
            color: Theme.textOnAccent

            Behavior on x { enabled: !control.down; NumberAnimation { duration: Theme.quick } }
        }
    }
}
