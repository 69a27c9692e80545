import QtQuick
import Kiravo

ButtonBase {
    id: tile
    required property MainTileView owner

    implicitWidth: 264
    implicitHeight: 216
    text: tile.owner.tileTitle
    onClicked: tile.owner.Tapped()

    background: Rectangle {
        radius: 16
        color: tile.down ? Theme.tilePressed : tile.hovered ? Theme.tileHover : Theme.tile
        border.color: tile.hovered ? Theme.accent : Theme.tileBorder

        Behavior on color { ColorAnimation { duration: Theme.quick } }
        Behavior on border.color { ColorAnimation { duration: Theme.quick } }
        FocusRing { visible: tile.visualFocus }
    }

    Column {
        anchors.centerIn: parent
        spacing: 6

        Image {
            anchors.horizontalCenter: parent.horizontalCenter
            source: tile.owner.tileIconImagePath
            sourceSize { width: 64; height: 64 }
        }
        Heading {
            anchors.horizontalCenter: parent.horizontalCenter
            topPadding: 12
            text: tile.text
        }
        TextBlock {
            anchors.horizontalCenter: parent.horizontalCenter
            text: tile.owner.tileCaption
            color: Theme.textMuted
        }
    }
}
