import QtQuick
import Kiravo

// The frame of every tool's panel: a title, a body that takes the free room, and a raised foot for sliders and buttons.
// A scope, so that the keyboard stays with the panel when the control that held it goes away.
FocusScope {
    id: panel

    property alias title: heading.text
    default property alias body: bodyArea.data
    // Icon buttons at the right of the title.
    property alias actions: actionRow.data
    // Stacked; each should take `parent.width`.
    property alias foot: footColumn.data
    property bool footVisible: footColumn.children.length > 0
    // A tool's panel takes the keyboard when any of its controls is clicked, and keeps the arrows: whatever of it was
    // used last, an arrow that it has no use for must not reach the page, which would step to another photo.
    property bool isTool: true
    // How the rail offers a tool's panel: the tool, its button's text and icon, and what it is for in a few words.
    property int toolId: EditTool.None
    property string toolName: title
    property string iconName
    property string description

    // Whether the keyboard is with one of the panel's controls.
    function holdsFocus() {
        for (let item = Window.activeFocusItem; item; item = item.parent) {
            if (item === panel)
                return true
        }
        return false
    }

    anchors.fill: parent
    // A hidden control would go on taking the keys.
    onVisibleChanged: if (!visible && holdsFocus()) parent.forceActiveFocus()
    Keys.onPressed: event => {
        const arrows = [Qt.Key_Left, Qt.Key_Right, Qt.Key_Up, Qt.Key_Down]
        if (isTool && arrows.includes(event.key))
            event.accepted = true
    }

    // Over the controls, it sees each press first and passes it on to them; one that takes the keyboard itself, such
    // as a slider, then takes it from the panel.
    MouseArea {
        anchors.fill: parent
        z: 1
        enabled: panel.isTool
        acceptedButtons: Qt.AllButtons
        onPressed: mouse => {
            if (!panel.holdsFocus())
                panel.forceActiveFocus(Qt.MouseFocusReason)
            mouse.accepted = false
        }
    }
    Heading {
        id: heading
        x: 2 * Theme.grid
        height: Theme.barHeight
        verticalAlignment: Text.AlignVCenter
    }
    Row {
        id: actionRow
        anchors { right: parent.right; rightMargin: 6; verticalCenter: heading.verticalCenter }
    }
    Divider {
        id: rule
        anchors.top: heading.bottom
        width: parent.width
    }
    Item {
        id: bodyArea
        anchors { top: rule.bottom; bottom: panel.footVisible ? footArea.top : parent.bottom }
        width: parent.width
    }
    Rectangle {
        id: footArea
        anchors.bottom: parent.bottom
        width: parent.width
        height: footColumn.height + 4 * Theme.grid
        visible: panel.footVisible
        color: Theme.raised

        Column {
            id: footColumn
            anchors { left: parent.left; right: parent.right; top: parent.top; margins: 2 * Theme.grid }
            spacing: 12
        }
    }
}
