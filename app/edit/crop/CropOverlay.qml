import QtQuick
import Kiravo

// The crop box over the holder: thirds inside, handles around, and the rest of the picture dimmed.
Item {
    id: overlay
    required property EditPageViewModel viewModel

    readonly property CropTool tool: overlay.viewModel.Crop
    readonly property rect crop: overlay.tool.InternalBox
    // How far a handle's grip reaches at most to either side of its edge.
    readonly property real handleReach: 30

    component Shade: Rectangle { color: Qt.alpha(Theme.canvas, 0.7) }
    component Third: Rectangle { color: Theme.overlayGuide }

    visible: crop.width > 0

    Shade { anchors { left: parent.left; right: parent.right; top: parent.top; bottom: box.top } }
    Shade { anchors { left: parent.left; right: parent.right; top: box.bottom; bottom: parent.bottom } }
    Shade { anchors { left: parent.left; right: box.left; top: box.top; bottom: box.bottom } }
    Shade { anchors { left: box.right; right: parent.right; top: box.top; bottom: box.bottom } }

    DragArea {
        id: box
        objectName: "cropBox"
        x: Math.round(overlay.crop.left)
        y: Math.round(overlay.crop.top)
        width: Math.round(overlay.crop.right) - x
        height: Math.round(overlay.crop.bottom) - y
        description: Strings.CropBoxText
        cursorShape: Qt.SizeAllCursor
        onManipulationStarted: overlay.tool.DragStarted()
        onManipulationDelta: shift => overlay.tool.DragBox(shift)
        onManipulationCompleted: overlay.tool.DragCompleted()

        Third { x: Math.round(box.width / 3); width: 1; height: box.height }
        Third { x: Math.round(box.width * 2 / 3); width: 1; height: box.height }
        Third { y: Math.round(box.height / 3); width: box.width; height: 1 }
        Third { y: Math.round(box.height * 2 / 3); width: box.width; height: 1 }
        Rectangle {
            anchors { fill: parent; margins: -border.width }
            color: "transparent"
            border.color: box.activeFocus ? Theme.focus : Theme.overlayEdge
            border.width: box.activeFocus ? 2 : 1
        }

        CropHandle { tool: overlay.tool; maximumReach: overlay.handleReach; objectName: "handleT"; edges: Qt.TopEdge }
        CropHandle { tool: overlay.tool; maximumReach: overlay.handleReach; objectName: "handleB"; edges: Qt.BottomEdge }
        CropHandle { tool: overlay.tool; maximumReach: overlay.handleReach; objectName: "handleL"; edges: Qt.LeftEdge }
        CropHandle { tool: overlay.tool; maximumReach: overlay.handleReach; objectName: "handleR"; edges: Qt.RightEdge }
        CropHandle { tool: overlay.tool; maximumReach: overlay.handleReach; objectName: "handleTL"; edges: Qt.TopEdge | Qt.LeftEdge }
        CropHandle { tool: overlay.tool; maximumReach: overlay.handleReach; objectName: "handleTR"; edges: Qt.TopEdge | Qt.RightEdge }
        CropHandle { tool: overlay.tool; maximumReach: overlay.handleReach; objectName: "handleBL"; edges: Qt.BottomEdge | Qt.LeftEdge }
        CropHandle { tool: overlay.tool; maximumReach: overlay.handleReach; objectName: "handleBR"; edges: Qt.BottomEdge | Qt.RightEdge }
    }
}
