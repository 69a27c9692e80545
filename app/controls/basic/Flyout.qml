import QtQuick
import QtQuick.Templates as T
import Kiravo

// A small panel under its parent's right edge that closes at a click elsewhere.
T.Popup {
    x: parent.width - width
    y: parent.height + Theme.grid
    implicitWidth: contentWidth + leftPadding + rightPadding
    implicitHeight: contentHeight + topPadding + bottomPadding
    margins: Theme.grid
    padding: 6
    modal: true
    dim: false
    focus: true

    enter: Transition { NumberAnimation { property: "opacity"; from: 0; to: 1; duration: Theme.quick } }

    background: Rectangle {
        radius: Theme.radius + 4
        color: Theme.raised
        border.color: Theme.outline
    }
}
