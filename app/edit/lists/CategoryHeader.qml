import QtQuick
import Kiravo

// Opens and closes one category of a list.
ButtonBase {
    id: header

    property ThumbList list
    property EditsListViewItemView category
    // An item whose thumbnail stands for the category, or null.
    property ThumbListItemData cover
    readonly property bool hasPicture: cover !== null || String(category.ThumbPath) !== ""

    objectName: text + " category"
    height: hasPicture ? 56 : 39
    leftPadding: 2 * Theme.grid
    rightPadding: 12
    text: category.CategoryName
    onClicked: header.list.ToggleCategory(header.category)

    contentItem: Item {
        Rectangle {
            id: picture
            anchors.verticalCenter: parent.verticalCenter
            width: header.hasPicture ? 40 : 0
            height: 40
            color: Theme.raised

            Loader {
                anchors.fill: parent
                active: header.cover !== null
                sourceComponent: BitmapView { bitmap: header.cover.ItemThumb } // qmllint disable type unqualified
            }
            Image {
                anchors.fill: parent
                visible: header.cover === null
                source: header.cover === null ? header.category.ThumbPath : ""
                fillMode: Image.PreserveAspectCrop
                smooth: true
                mipmap: true
            }
        }
        TextBlock {
            anchors { left: picture.right; leftMargin: header.hasPicture ? 12 : 0; verticalCenter: parent.verticalCenter }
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
