import QtQuick
import Kiravo

// Fills the panel while no tool is open, and says what each is for.
ToolPanel {
    id: overview

    // The tools' panels, in the order of the rail.
    property list<ToolPanel> panels
    property bool toolsEnabled: true

    title: Strings.EditPanelTitle
    isTool: false

    Column {
        anchors { fill: parent; margins: Theme.grid }

        Repeater {
            model: overview.panels

            ButtonBase {
                id: entry

                required property ToolPanel modelData
                readonly property int toolId: entry.modelData.toolId

                // As the rail's buttons do, it opens its tool through the page.
                signal chosen(int tool)

                Markup.connection: EditConnection.ToolButton
                width: parent.width
                padding: Theme.grid
                verticalPadding: 12
                text: entry.modelData.toolName
                enabled: overview.toolsEnabled // qmllint disable unqualified
                // The rail offers the same to the keyboard.
                focusPolicy: Qt.NoFocus
                onClicked: entry.chosen(entry.toolId)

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
