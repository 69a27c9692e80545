import QtQuick
import Kiravo
import "../crop"
import "../lists"
import "../retouch"

// The panels of the tools, one shown at a time; the rail offers them in this order.
Rectangle {
    id: host
    required property EditPageViewModel viewModel
    readonly property list<ToolPanel> panels: [looks, crop, adjust, heal, redEye, frames]

    // Dark frames would be lost on the usual colour.
    color: host.viewModel.OpenTool === EditTool.Frames ? Theme.framesPanel : Theme.panel

    ToolOverview {
        visible: host.viewModel.OpenTool === EditTool.None
        panels: host.panels // qmllint disable type
        toolsEnabled: host.viewModel.Status.IsMainControlEnabled
    }
    LooksPanel { id: looks; tool: host.viewModel.Looks; visible: host.viewModel.OpenTool === EditTool.Looks }
    CropPanel { id: crop; tool: host.viewModel.Crop; visible: host.viewModel.OpenTool === EditTool.Crop }
    AdjustPanel { id: adjust; tool: host.viewModel.Adjust; visible: host.viewModel.OpenTool === EditTool.Adjust }
    HealPanel { id: heal; tool: host.viewModel.Heal; visible: host.viewModel.OpenTool === EditTool.Heal }
    RedEyePanel { id: redEye; tool: host.viewModel.RedEye; visible: host.viewModel.OpenTool === EditTool.RedEye }
    FramesPanel { id: frames; tool: host.viewModel.Frames; visible: host.viewModel.OpenTool === EditTool.Frames }
}
