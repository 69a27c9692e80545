import QtQuick
import Kiravo

// Surrounds its parent; shown by the control while it has the keyboard's focus.
Rectangle {
    property real gap: 3

    anchors.fill: parent
    anchors.margins: -gap
    radius: (parent.radius ?? Theme.radius) + gap // qmllint disable type
    color: "transparent"
    border.color: Theme.focus
    border.width: 2
}
