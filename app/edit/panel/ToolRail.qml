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
            Markup.connection: 186
            text: Strings.LooksToolText
            description: Strings.LooksToolDescription
            iconName: "palette"
            active: viewModel.LooksPanelVisible
        }
        ToolButton {
            id: crop
            Markup.connection: 187
            text: Strings.CropToolText
            description: Strings.CropToolDescription
            iconName: "crop"
            active: viewModel.CropPanelVisible
        }
        ToolButton {
            id: adjust
            Markup.connection: 188
            text: Strings.AdjustToolText
            description: Strings.AdjustToolDescription
            iconName: "tune"
            active: viewModel.AdjustPanelVisible
        }
        ToolButton {
            id: heal
            Markup.connection: 189
            text: Strings.HealToolText
            description: Strings.HealToolDescription
            iconName: "healing"
            active: viewModel.BlemishRemovalPanelVisible
        }
        ToolButton {
            id: redEye
            Markup.connection: 190
            text: Strings.RedEyeToolText
            description: Strings.RedEyeToolDescription
            iconName: "remove_red_eye"
            active: viewModel.RedEyePanelVisible
        }
        ToolButton {
            id: frames
            Markup.connection: 191
            text: Strings.BordersToolText
            description: Strings.BordersToolDescription
            iconName: "filter_frames"
            active: viewModel.BorderPanelVisible
        }
    }

    ToolButton {
        Markup.connection: 165
        anchors.bottom: parent.bottom
        text: Strings.SettingsToolText
        iconName: "settings"
        active: settingsFlyout.visible
        onClicked: settingsFlyout.open()

        Flyout {
            id: settingsFlyout
            Markup.connection: 215
            x: parent.width + Theme.grid
            y: parent.height - height

            SettingsOptionsControl { Markup.connection: 216 }
        }
    }
}
