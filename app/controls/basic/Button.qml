import QtQuick
import Kiravo

// A button with a text. `highlighted` makes it the main action; `flat` leaves out the fill.
ButtonBase {
    id: button

    property string iconName
    readonly property color ink: highlighted ? Theme.textOnAccent : checked ? Theme.accentHover : Theme.text

    implicitWidth: Math.max(72, implicitContentWidth + leftPadding + rightPadding)
    horizontalPadding: 2 * Theme.grid
    fill: {
        if (highlighted)
            return down ? Theme.accentPressed : hovered ? Theme.accentHover : Theme.accent
        if (checked)
            return Theme.accentWash
        if (flat)
            return down ? Theme.pressedWash : hovered ? Theme.hoverWash : Theme.clear
        return down ? Theme.strongWash : hovered ? Theme.pressedWash : Theme.hoverWash
    }

    contentItem: Item {
        implicitWidth: label.implicitWidth
        implicitHeight: label.implicitHeight

        Row {
            id: label
            anchors.centerIn: parent
            spacing: Theme.grid

            Icon {
                anchors.verticalCenter: parent.verticalCenter
                visible: name !== ""
                name: button.iconName
                size: 18
                color: button.ink
            }
            TextBlock {
                anchors.verticalCenter: parent.verticalCenter
                text: button.text
                color: button.ink
                font.weight: button.highlighted ? Font.DemiBold : Font.Medium
            }
        }
    }
}
