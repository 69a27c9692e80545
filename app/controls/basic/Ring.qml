import QtQuick
import Kiravo

// A circle about a point, with a dark edge so that it shows on any picture.
Rectangle {
    id: ring

    property point centre
    property real diameter
    property real thickness: 2
    property color ink: Theme.overlayInk

    x: centre.x - width / 2
    y: centre.y - height / 2
    width: diameter
    height: diameter
    radius: diameter / 2
    color: "transparent"
    border { color: ink; width: thickness; pixelAligned: false }

    Rectangle {
        anchors { fill: parent; margins: -ring.thickness / 2 }
        z: -1
        radius: width / 2
        color: "transparent"
        border { color: Theme.overlayShadow; width: 2 * ring.thickness; pixelAligned: false }
    }
}
