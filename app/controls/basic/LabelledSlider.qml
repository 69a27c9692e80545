import QtQuick
import Kiravo

// Puts a caption and a value over its child, a slider.
Column {
    id: row

    property string label
    default property Slider slider
    property string valueText: slider ? (slider.from < 0 && Math.round(slider.value) > 0 ? "+" : "") + Math.round(slider.value) : ""

    width: parent.width
    spacing: Theme.grid
    children: slider ? [caption, slider] : [caption]

    readonly property Item caption: Item {
        width: row.width
        height: name.height

        TextBlock {
            id: name
            anchors { left: parent.left; right: value.left; rightMargin: Theme.grid }
            text: row.label
            elide: Text.ElideRight
        }
        TextBlock {
            id: value
            anchors.right: parent.right
            text: row.valueText
            color: Theme.accent
        }
    }
}
