import QtQuick
import Kiravo

// A button that shows only an icon; `text` is its tooltip and its accessible name. Checked, it takes the accent.
ButtonBase {
    id: button

    property string iconName
    property int iconSize: Theme.iconSize

    implicitWidth: 36
    implicitHeight: 36
    toolTip: text
    fill: down ? Theme.pressedWash : checked ? Theme.accentWash : hovered ? Theme.hoverWash : Theme.clear

    contentItem: Icon {
        name: button.iconName
        size: button.iconSize
        color: button.checked ? Theme.accent : Theme.text
    }
}
