import QtQuick
import QtQuick.Templates as T
import Kiravo

// One of the choices among its siblings, drawn as a chip.
T.RadioButton {
    id: button

    property string tag

    implicitWidth: implicitContentWidth + leftPadding + rightPadding
    implicitHeight: Theme.controlHeight
    horizontalPadding: 14
    focusPolicy: Qt.TabFocus
    hoverEnabled: enabled
    opacity: enabled ? 1 : Theme.disabledOpacity

    contentItem: TextBlock {
        text: button.text
        color: button.checked ? Theme.accentHover : Theme.text
        font.weight: Font.Medium
        horizontalAlignment: Text.AlignHCenter
        verticalAlignment: Text.AlignVCenter
    }
    background: Rectangle {
        radius: Theme.radius
        color: button.checked ? Theme.accentWash : button.down ? Theme.strongWash
             : button.hovered ? Theme.pressedWash : Theme.hoverWash
        border.color: button.checked ? Theme.accent : "transparent"

        Behavior on color { ColorAnimation { duration: Theme.quick } }
        FocusRing { visible: button.visualFocus }
    }
}
