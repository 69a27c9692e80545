import QtQuick
import Kiravo

// The cross in the corner of a card.
IconButton {
    anchors { top: parent.top; right: parent.right; margins: 12 }
    z: 1
    text: Strings.CloseText
    iconName: "close"
    iconSize: 20
}
