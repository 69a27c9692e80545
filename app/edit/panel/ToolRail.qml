import QtQuick
import Kiravo

Rectangle {
    id: rail
    required property EditPageViewModel viewModel
    required property bool showsToolCaptions
    readonly property list<ToolButton> tools: [looks, crop, adjust, heal, redEye, frames]

    width: 48
    color: Theme.rail

    Column {
        y: 6
        enabled: rail.viewModel.Status.IsMainControlEnabled

        ToolButton {
            id: looks
            showsCaption: rail.showsToolCaptions
            Markup.connection: EditConnection.ToolButton
            tool: EditTool.Looks
            text: Strings.LooksToolText
            description: Strings.LooksToolDescription
            iconName: "palette"
            active: rail.viewModel.OpenTool === looks.tool
        }
        ToolButton {
            id: crop
            showsCaption: rail.showsToolCaptions
            Markup.connection: EditConnection.ToolButton
            tool: EditTool.Crop
            text: Strings.CropToolText
            description: Strings.CropToolDescription
            iconName: "crop"
            active: rail.viewModel.OpenTool === crop.tool
        }
        ToolButton {
            id: adjust
            showsCaption: rail.showsToolCaptions
            Markup.connection: EditConnection.ToolButton
            tool: EditTool.Adjust
            text: Strings.AdjustToolText
            description: Strings.AdjustToolDescription
            iconName: "tune"
            active: rail.viewModel.OpenTool === adjust.tool
        }
        ToolButton {
            id: heal
            showsCaption: rail.showsToolCaptions
            Markup.connection: EditConnection.ToolButton
            tool: EditTool.Heal
            text: Strings.HealToolText
            description: Strings.HealToolDescription
            iconName: "healing"
            active: rail.viewModel.OpenTool === heal.tool
        }
        ToolButton {
            id: redEye
            showsCaption: rail.showsToolCaptions
            Markup.connection: EditConnection.ToolButton
            tool: EditTool.RedEye
            text: Strings.RedEyeToolText
            description: Strings.RedEyeToolDescription
            iconName: "remove_red_eye"
            active: rail.viewModel.OpenTool === redEye.tool
        }
        ToolButton {
            id: frames
            showsCaption: rail.showsToolCaptions
            Markup.connection: EditConnection.ToolButton
            tool: EditTool.Frames
            text: Strings.BordersToolText
            description: Strings.BordersToolDescription
            iconName: "filter_frames"
            active: rail.viewModel.OpenTool === frames.tool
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
