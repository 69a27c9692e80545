import QtQuick
import Kiravo

// An entry of a flyout's menu.
ButtonBase {
    id: button

    property string iconName

    implicitHeight: 36
    leftPadding: 12
    rightPadding: 3 * Theme.grid

    contentItem: Row {
        spacing: 12

        Icon {
            anchors.verticalCenter: parent.verticalCenter
            visible: name !== ""
            name: button.iconName
            size: 20
            color: Theme.textMuted
        }
        TextBlock {
            anchors.verticalCenter: parent.verticalCenter
            text: button.text
        }
    }
}
