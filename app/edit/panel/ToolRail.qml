import QtQuick
import Kiravo

Rectangle {
    id: rail
    required property EditPageViewModel viewModel
    required property bool showsToolCaptions
    // Those of the tools' panels, each with the button that opens it.
    required property list<ToolPanel> panels

    width: 48
    color: Theme.rail

    Column {
        y: 6
        enabled: rail.viewModel.Status.IsMainControlEnabled

        Repeater {
            model: rail.panels

            ToolButton {
                id: button
                required property ToolPanel modelData

                // Opens the tool through the page.
                signal chosen(int tool)

                showsCaption: rail.showsToolCaptions // qmllint disable unqualified
                Markup.connection: EditConnection.ToolButton
                toolId: button.modelData.toolId
                text: button.modelData.toolName
                description: button.modelData.description
                iconName: button.modelData.iconName
                active: rail.viewModel.OpenTool === button.toolId // qmllint disable unqualified
                onClicked: button.chosen(button.toolId)
            }
        }
    }

    ToolButton {
        showsCaption: rail.showsToolCaptions
        Markup.connection: EditConnection.Settings
        anchors.bottom: parent.bottom
        text: Strings.SettingsToolText
        iconName: "settings"
        active: settingsFlyout.visible
        onClicked: settingsFlyout.open()

        Flyout {
            id: settingsFlyout
            Markup.connection: EditConnection.SettingsFlyout
            x: parent.width + Theme.grid
            y: parent.height - height

            SettingsOptionsControl { Markup.connection: EditConnection.SettingsMenu }
        }
    }
}
