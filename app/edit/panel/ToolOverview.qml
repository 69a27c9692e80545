import QtQuick
import Kiravo

// Fills the panel while no tool is open, and says what each is for.
ToolPanel {
    id: overview

    // The buttons of the rail.
    property list<ToolButton> tools

    title: Strings.EditPanelTitle
    isTool: false

    Column {
        anchors { fill: parent; margins: Theme.grid }

        Repeater {
            model: overview.tools

            ButtonBase {
                id: entry

                required property ToolButton modelData

                width: parent.width
                padding: Theme.grid
                verticalPadding: 12
                text: modelData.text
                enabled: modelData.enabled
                // The rail offers the same to the keyboard.
                focusPolicy: Qt.NoFocus
                onClicked: modelData.clicked()

                contentItem: Column {
                    spacing: 4

                    TextBlock { text: entry.text; font.weight: Font.DemiBold }
                    Paragraph {
                        width: parent.width
                        text: entry.modelData.description
                        font.pixelSize: Theme.captionSize
                    }
                }
            }
        }
    }
}
