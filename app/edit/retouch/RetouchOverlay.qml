import QtQuick
import Kiravo

// Fills the picture and is turned and magnified with it. A tap leaves a ring that fades.
MouseArea {
    id: overlay
    required property EditPageViewModel viewModel

    // How much larger than its own units the overlay appears.
    property real magnification: 1
    // The middle of what is in view, in the overlay's coordinates.
    property point middleOfView
    readonly property bool healing: overlay.viewModel.OpenTool === EditTool.Heal
    readonly property real brushDiameter: 2 * overlay.viewModel.Retouch.BlemishRemovalBrushSizeValue

    // In fractions of the picture as it is cropped, before it is turned.
    signal tapped(point place)

    Markup.connection: EditConnection.RetouchOverlay
    visible: healing || overlay.viewModel.OpenTool === EditTool.RedEye
    hoverEnabled: true
    cursorShape: Qt.CrossCursor
    onClicked: mouse => {
        marker.centre = Qt.point(mouse.x, mouse.y)
        fade.restart()
        tapped(Qt.point(mouse.x / width, mouse.y / height))
    }

    Ring {
        id: marker
        objectName: "tapRing"
        diameter: overlay.healing ? overlay.brushDiameter : 44 / overlay.magnification
        thickness: 2 / overlay.magnification
        visible: opacity > 0
        opacity: 0

        NumberAnimation {
            id: fade
            target: marker
            property: "opacity"
            from: 1
            to: 0
            duration: 900
            easing.type: Easing.InQuad
        }
    }
    Ring {
        objectName: "brush"
        centre: overlay.middleOfView
        diameter: overlay.brushDiameter
        thickness: 2 / overlay.magnification
        visible: overlay.healing && overlay.viewModel.Retouch.BlemishRemovalEllipseVisibility
    }
}
