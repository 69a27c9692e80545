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
    readonly property real brushDiameter: 2 * overlay.viewModel.Heal.BrushSize

    visible: healing || overlay.viewModel.OpenTool === EditTool.RedEye
    hoverEnabled: true
    cursorShape: Qt.CrossCursor
    onEntered: overlay.viewModel.Heal.PointerEntered()
    onClicked: mouse => {
        marker.centre = Qt.point(mouse.x, mouse.y)
        fade.restart()
        // In fractions of the picture as it is cropped, before it is turned.
        const place = Qt.point(mouse.x / width, mouse.y / height)
        if (overlay.healing)
            overlay.viewModel.Heal.FixAt(place)
        else
            overlay.viewModel.RedEye.FixAt(place)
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
        visible: overlay.healing && overlay.viewModel.Heal.BrushShown
    }
}
