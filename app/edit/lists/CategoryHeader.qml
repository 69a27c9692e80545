import QtQuick
import Kiravo

// Opens and closes one category of a list.
ButtonBase {
    id: header

    property QtObject list
    property QtObject category
    // An item whose thumbnail stands for the category, or null.
    property QtObject cover

    Markup.connection: 143
    height: cover ? 56 : 39
    leftPadding: 2 * Theme.grid
    rightPadding: 12
    text: category.CategoryName

    contentItem: Item {
        Rectangle {
            id: picture
            anchors.verticalCenter: parent.verticalCenter
            width: header.cover ? 40 : 0
            height: 40
            color: Theme.raised

            Loader {
                anchors.fill: parent
                active: header.cover !== null
                sourceComponent: BitmapView { bitmap: header.cover.ItemThumb }
            }
        }
        TextBlock {
            anchors { left: picture.right; leftMargin: header.cover ? 12 : 0; verticalCenter: parent.verticalCenter }
            text: header.text
            font.weight: Font.DemiBold
        }
        Icon {
            anchors { right: parent.right; verticalCenter: parent.verticalCenter }
            name: header.category.IsListVisible ? "expand_less" : "expand_more"
            size: 20
            color: Theme.textMuted
        }
    }
    background: Rectangle {
        color: header.fill

        FocusRing { visible: header.visualFocus; gap: -2; radius: Theme.radius }
    }
}
