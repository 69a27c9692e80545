import QtQuick
import Kiravo

// Lies over the holder: the radial blur's control, and the ellipse of the vignette's midpoint.
Item {
    id: overlay
    required property EditPageViewModel viewModel

    readonly property RadialBlurTool tool: overlay.viewModel.RadialBlur

    // A knob on one of the circles, `offset` from their centre.
    component Knob: DragArea {
        id: knob

        required property RadialBlurTool tool
        property point offset
        property int part


        x: parent.width / 2 + offset.x - width / 2
        y: parent.height / 2 + offset.y - height / 2
        width: 30
        height: 30
        onManipulationStarted: knob.tool.DragStarted(knob.part)
        onManipulationDelta: shift => knob.tool.Drag(knob.part, shift)
        onManipulationCompleted: knob.tool.DragCompleted(knob.part)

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

        readonly property real outer: overlay.tool.BlurOuterRadius
        readonly property real inner: overlay.tool.BlurInnerRadius

        objectName: "radialBlur"
        x: overlay.tool.BlurCentre.x - outer
        y: overlay.tool.BlurCentre.y - outer
        width: 2 * outer
        height: 2 * outer
        visible: outer > 0 && !overlay.viewModel.History.ViewOriginalEnabled
        description: Strings.RadialBlurPlaceText
        cursorShape: Qt.SizeAllCursor
        onManipulationStarted: overlay.tool.DragStarted(BlurHandle.Body)
        onManipulationDelta: shift => overlay.tool.Drag(BlurHandle.Body, shift)
        onManipulationCompleted: overlay.tool.DragCompleted(BlurHandle.Body)

        Ring {
            centre: Qt.point(body.outer, body.outer)
            diameter: 2 * body.outer
            ink: body.activeFocus ? Theme.focus : Theme.overlayInk
        }
        Ring { centre: Qt.point(body.outer, body.outer); diameter: 2 * body.inner; thickness: 1 }

        OuterKnob { tool: overlay.tool; objectName: "LeftButton"; part: BlurHandle.Left; offset: Qt.point(-body.outer, 0) }
        OuterKnob { tool: overlay.tool; objectName: "RightButton"; part: BlurHandle.Right; offset: Qt.point(body.outer, 0) }
        InnerKnob { tool: overlay.tool; objectName: "UpButton"; part: BlurHandle.Up; offset: Qt.point(0, -body.inner) }
        InnerKnob { tool: overlay.tool; objectName: "DownButton"; part: BlurHandle.Down; offset: Qt.point(0, body.inner) }
    }

    Canvas {
        readonly property size ellipse: overlay.tool.VignetteEllipseSize

        objectName: "vignetteCircle"
        anchors.fill: parent
        visible: opacity > 0
        opacity: overlay.tool.VignetteMidPointCircleVisible ? 1 : 0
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
