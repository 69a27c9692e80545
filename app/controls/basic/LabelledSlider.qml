import QtQuick
import Kiravo

// Puts a caption and a value over its child, a slider.
Column {
    id: row

    property string label
    default property Slider slider
    // The whole units that the value has reached, toward zero: 12.7 is 12, and -0.5 is 0.
    property string valueText: slider ? String(Math.trunc(slider.value)) : ""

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
