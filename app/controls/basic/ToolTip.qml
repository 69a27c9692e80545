import QtQuick
import QtQuick.Templates as T
import Kiravo

T.ToolTip {
    id: tip

    // Qt.BottomEdge or Qt.RightEdge of the parent.
    property int edge: Qt.BottomEdge

    x: edge === Qt.RightEdge ? parent.width + Theme.grid : (parent.width - implicitWidth) / 2
    y: edge === Qt.RightEdge ? (parent.height - implicitHeight) / 2 : parent.height + Theme.grid
    implicitWidth: contentWidth + leftPadding + rightPadding
    implicitHeight: contentHeight + topPadding + bottomPadding
    margins: Theme.grid
    horizontalPadding: 10
    verticalPadding: 6
    delay: 500
    closePolicy: T.Popup.NoAutoClose

    contentItem: TextBlock {
        text: tip.text
        font.pixelSize: Theme.captionSize
    }
    background: Rectangle {
        color: Theme.toolTip
        radius: Theme.radius
        border.color: Theme.divider
    }
}
