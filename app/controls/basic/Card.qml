import QtQuick
import QtQuick.Layouts
import Kiravo

// A raised panel that stacks its children. `corner` holds what sits outside the stack, such as a CloseButton.
Rectangle {
    id: card

    default property alias content: column.data
    property alias corner: cornerLayer.data
    property alias spacing: column.spacing
    property real padding: 4 * Theme.grid

    implicitWidth: 440
    implicitHeight: column.implicitHeight + 2 * padding
    radius: Theme.cardRadius
    color: Theme.panel
    border.color: Theme.divider

    ColumnLayout {
        id: column
        anchors { left: parent.left; right: parent.right; top: parent.top; margins: card.padding }
        spacing: 2 * Theme.grid
    }
    Item {
        id: cornerLayer
        anchors.fill: parent
    }
}
