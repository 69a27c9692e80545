import QtQuick
import Kiravo

// One look, adjustment or border.
ButtonBase {
    id: button

    // A ThumbListItemData.
    property ThumbListItemData item
    readonly property bool selected: item.IsItemSelected

    // Chooses it through the page, which asks the open tool.
    signal chosen(ThumbListItemData item)

    Markup.connection: EditConnection.ListItem
    objectName: text + " thumbnail"
    width: 112
    height: 114
    text: item.ItemName
    background: null
    // A click gives it the keyboard, so that the arrows go on from the one chosen.
    focusPolicy: Qt.StrongFocus
    onClicked: button.chosen(button.item)

    Accessible.role: Accessible.RadioButton
    Accessible.checked: selected

    contentItem: Item {
        Rectangle {
            id: picture
            x: (parent.width - width) / 2
            y: 4
            width: 80
            height: 80
            color: Theme.raised
            opacity: button.down ? 0.8 : 1

            BitmapView { anchors.fill: parent; bitmap: button.item.ItemThumb } // qmllint disable type
            Image { anchors.fill: parent; source: button.item.ItemThumbOverlay }
            FocusRing {
                visible: button.selected || button.hovered || button.visualFocus
                radius: 4
                border.color: button.visualFocus ? Theme.focus : button.selected ? Theme.accent : Theme.textDisabled
            }
        }
        TextBlock {
            anchors { left: parent.left; right: parent.right; top: picture.bottom; margins: 2; topMargin: 7 }
            text: button.text
            color: styles.convert(button.selected).ink
            font.pixelSize: Theme.captionSize
            horizontalAlignment: Text.AlignHCenter
            elide: Text.ElideRight
        }
    }

    BooleanToListButtonStyleConverter { id: styles }
}
