import QtQuick
import Kiravo

// Grips one edge of its parent, the crop box, or two that meet.
DragArea {
    id: handle
    required property CropTool tool
    required property real maximumReach

    // Of Qt.LeftEdge, Qt.TopEdge, Qt.RightEdge and Qt.BottomEdge.
    property int edges
    // Which way the handle lies from the middle of the box: -1, 0 or 1.
    readonly property int across: edges & Qt.LeftEdge ? -1 : edges & Qt.RightEdge ? 1 : 0
    readonly property int down: edges & Qt.TopEdge ? -1 : edges & Qt.BottomEdge ? 1 : 0
    // How far the grip reaches to either side of an edge. A small box keeps its middle free to be moved by.
    readonly property real reach: Math.min(maximumReach, parent.width / 4, parent.height / 4)
    readonly property color ink: activeFocus ? Theme.focus : containsMouse || pressed ? Theme.accentHover : Theme.overlayInk
    readonly property int thickness: 3
    readonly property int arm: Math.min(22, parent.width / 3, parent.height / 3)

    x: (across + 1) * parent.width / 2 - width / 2
    y: (down + 1) * parent.height / 2 - height / 2
    width: across ? 2 * reach : parent.width - 2 * reach
    height: down ? 2 * reach : parent.height - 2 * reach
    activeFocusOnTab: across !== 0 && down !== 0
    description: Strings.CropHandleText
    cursorShape: !down ? Qt.SizeHorCursor : !across ? Qt.SizeVerCursor
                                          : across === down ? Qt.SizeFDiagCursor : Qt.SizeBDiagCursor
    onManipulationStarted: handle.tool.DragStarted()
    onManipulationDelta: shift => handle.tool.DragHandles(handle.edges, shift)
    onManipulationCompleted: handle.tool.DragCompleted()

    Rectangle {
        x: (handle.width - width) / 2 - handle.across * (width / 2 - handle.thickness)
        y: (handle.height - height) / 2 + handle.down * height / 2
        width: handle.arm
        height: handle.thickness
        visible: handle.down !== 0
        color: handle.ink
    }
    Rectangle {
        x: (handle.width - width) / 2 + handle.across * width / 2
        y: (handle.height - height) / 2 - handle.down * (height / 2 - handle.thickness)
        width: handle.thickness
        height: handle.arm
        visible: handle.across !== 0
        color: handle.ink
    }
}
