import QtQuick
import Kiravo

Rectangle {
    readonly property list<Item> tools: [looks, crop, adjust, heal, redEye, frames]

    width: 48
    color: Theme.rail

    Column {
        y: 6
        enabled: viewModel.IsMainControlEnabled

        ToolButton {
            id: looks
            Markup.connection: EditConnection.LooksTool
            text: Strings.LooksToolText
            description: Strings.LooksToolDescription
            iconName: "palette"
            active: viewModel.LooksPanelVisible
        }
        ToolButton {
            id: crop
            Markup.connection: EditConnection.CropTool
            text: Strings.CropToolText
            description: Strings.CropToolDescription
            iconName: "crop"
            active: viewModel.CropPanelVisible
        }
        ToolButton {
            id: adjust
            Markup.connection: EditConnection.AdjustTool
            text: Strings.AdjustToolText
            description: Strings.AdjustToolDescription
            iconName: "tune"
            active: viewModel.AdjustPanelVisible
        }
        ToolButton {
            id: heal
            Markup.connection: EditConnection.HealTool
            text: Strings.HealToolText
            description: Strings.HealToolDescription
            iconName: "healing"
            active: viewModel.BlemishRemovalPanelVisible
        }
        ToolButton {
            id: redEye
            Markup.connection: EditConnection.RedEyeTool
            text: Strings.RedEyeToolText
            description: Strings.RedEyeToolDescription
            iconName: "remove_red_eye"
            active: viewModel.RedEyePanelVisible
        }
        ToolButton {
            id: frames
            Markup.connection: EditConnection.FramesTool
            text: Strings.BordersToolText
            description: Strings.BordersToolDescription
            iconName: "filter_frames"
            active: viewModel.BorderPanelVisible
        }
    }

    ToolButton {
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
