import QtQuick
import Kiravo
import "../crop"
import "../lists"
import "../retouch"

Rectangle {
    id: host
    required property EditPageViewModel viewModel
    property alias tools: overview.tools

    // Dark frames would be lost on the usual colour.
    color: host.viewModel.OpenTool === EditTool.Frames ? Theme.framesPanel : Theme.panel

    ToolOverview { id: overview; visible: host.viewModel.OpenTool === EditTool.None }
    LooksPanel { tool: host.viewModel.Looks; visible: host.viewModel.OpenTool === EditTool.Looks }
    AdjustPanel { tool: host.viewModel.Adjust; visible: host.viewModel.OpenTool === EditTool.Adjust }
    CropPanel { tool: host.viewModel.Crop; visible: host.viewModel.OpenTool === EditTool.Crop }
    HealPanel { tool: host.viewModel.Heal; visible: host.viewModel.OpenTool === EditTool.Heal }
    RedEyePanel { tool: host.viewModel.RedEye; visible: host.viewModel.OpenTool === EditTool.RedEye }
    FramesPanel { tool: host.viewModel.Frames; visible: host.viewModel.OpenTool === EditTool.Frames }
}
