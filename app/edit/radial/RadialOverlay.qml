import QtQuick
import Kiravo

// Lies over the holder: the radial blur's control, and the ellipse of the vignette's midpoint.
Item {
    id: overlay
    required property EditPageViewModel viewModel

    readonly property RadialState radial: overlay.viewModel.Radial

    // A knob on one of the circles, `offset` from their centre.
    component Knob: DragArea {
        id: knob

        property point offset

        Markup.connection: EditConnection.RadialBlur
        x: parent.width / 2 + offset.x - width / 2
        y: parent.height / 2 + offset.y - height / 2
        width: 30
        height: 30

        Rectangle {
            anchors.centerIn: parent
            width: 14
            height: 14
            radius: 7
            color: knob.containsMouse || knob.pressed ? Theme.accentHover : Theme.overlayInk
            border.color: Theme.overlayDeepShadow

            FocusRing { visible: knob.activeFocus }
        }
    }
    component OuterKnob: Knob { description: Strings.RadialBlurSizeText; cursorShape: Qt.SizeHorCursor }
    component InnerKnob: Knob { description: Strings.RadialBlurFeatherText; cursorShape: Qt.SizeVerCursor }

    DragArea {
        id: body

        readonly property real outer: overlay.radial.BlurOuterRadius
        readonly property real inner: overlay.radial.BlurInnerRadius

        Markup.connection: EditConnection.RadialBlur
        objectName: "radialBlur"
        x: overlay.radial.BlurCentre.x - outer
        y: overlay.radial.BlurCentre.y - outer
        width: 2 * outer
        height: 2 * outer
        visible: outer > 0 && !overlay.viewModel.ViewOriginalEnabled
        description: Strings.RadialBlurPlaceText
        cursorShape: Qt.SizeAllCursor

        Ring {
            centre: Qt.point(body.outer, body.outer)
            diameter: 2 * body.outer
            ink: body.activeFocus ? Theme.focus : Theme.overlayInk
        }
        Ring { centre: Qt.point(body.outer, body.outer); diameter: 2 * body.inner; thickness: 1 }

        OuterKnob { objectName: "LeftButton"; offset: Qt.point(-body.outer, 0) }
        OuterKnob { objectName: "RightButton"; offset: Qt.point(body.outer, 0) }
        InnerKnob { objectName: "UpButton"; offset: Qt.point(0, -body.inner) }
        InnerKnob { objectName: "DownButton"; offset: Qt.point(0, body.inner) }
    }

    Canvas {
        readonly property size ellipse: overlay.radial.VignetteEllipseSize

        objectName: "vignetteCircle"
        anchors.fill: parent
        visible: opacity > 0
        opacity: overlay.radial.VignetteMidPointCircleVisible ? 1 : 0
        onEllipseChanged: requestPaint()
        onPaint: {
            const pen = getContext("2d")
            pen.reset()
            pen.ellipse((width - ellipse.width) / 2, (height - ellipse.height) / 2, ellipse.width, ellipse.height)
            for (const [color, thickness] of [[Theme.overlayShadow, 4], [Theme.overlayInk, 2]]) {
                pen.strokeStyle = color
                pen.lineWidth = thickness
                pen.stroke()
            }
        }

        Behavior on opacity { NumberAnimation { duration: Theme.quick } }
    }
}
