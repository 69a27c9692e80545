import QtQuick
import Kiravo

// One of the shapes that the crop box can be held to, drawn as an outline.
ButtonBase {
    id: button

    // Width over height; negative for the free shape.
    property real ratio
    property bool selected
    readonly property color ink: selected ? Theme.accent : hovered ? Theme.text : Theme.textMuted

    height: caption.y + caption.height + Theme.grid
    fill: down ? Theme.pressedWash : selected ? Theme.accentWash : hovered ? Theme.hoverWash : Theme.clear

    Accessible.role: Accessible.RadioButton
    Accessible.checked: selected

    contentItem: Item {
        Item {
            id: shape
            y: Theme.grid
            width: parent.width
            height: 28

            Icon { anchors.centerIn: parent; visible: button.ratio < 0; name: "crop_free"; size: 28; color: button.ink }
            Rectangle {
                // The shapes have about the same area, as far as the room allows.
                readonly property real side: Math.min(23, 40 / Math.sqrt(stretch), 28 * Math.sqrt(stretch))
                readonly property real stretch: Math.abs(button.ratio)

                anchors.centerIn: parent
                width: 2 * Math.round(side * Math.sqrt(stretch) / 2)
                height: 2 * Math.round(side / Math.sqrt(stretch) / 2)
                visible: button.ratio > 0
                radius: 3
                color: "transparent"
                border { color: button.ink; width: 2 }
            }
        }
        TextBlock {
            id: caption
            anchors { left: parent.left; right: parent.right; top: shape.bottom; margins: 6; topMargin: 4 }
            text: button.text
            color: button.ink
            font.pixelSize: Theme.captionSize
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.Wrap
        }
    }
}
