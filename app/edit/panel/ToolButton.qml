import QtQuick
import Kiravo

// A button of the rail.
StateButton {
    id: button
    required property bool showsCaption

    // What the tool is for, in a few words.
    property string description
    // The tool of the rail that it opens, if any.
    property int toolId: EditTool.None
    readonly property color ink: styles.convert(active).ink

    width: 48
    height: button.showsCaption ? 56 : 48
    radius: 0
    toolTip: button.showsCaption ? "" : text
    toolTipEdge: Qt.RightEdge

    contentItem: Item {
        Column {
            anchors.centerIn: parent
            spacing: 2

            Icon {
                anchors.horizontalCenter: parent.horizontalCenter
                name: button.iconName
                color: button.ink
            }
            TextBlock {
                anchors.horizontalCenter: parent.horizontalCenter
                visible: button.showsCaption
                text: button.text
                color: button.ink
                font.pixelSize: Theme.toolCaptionSize
            }
        }
    }
    background: Rectangle {
        color: button.down ? Theme.pressedWash : button.active ? Theme.panel : button.hovered ? Theme.hoverWash
                                                                                               : Theme.clear

        Rectangle { width: 2; height: parent.height; visible: button.active; color: Theme.accent }
        FocusRing { visible: button.visualFocus; gap: -4; radius: Theme.radius }
    }

    BooleanToMainEditButtonStyleConverter { id: styles }
}
