import QtQuick
import Kiravo

// A wide button with a picture at its left edge.
Button {
    id: button

    property url iconImage

    implicitHeight: 44
    horizontalPadding: 48

    Image {
        anchors { left: parent.left; leftMargin: 14; verticalCenter: parent.verticalCenter }
        source: button.iconImage
        sourceSize { width: 20; height: 20 }
    }
}
