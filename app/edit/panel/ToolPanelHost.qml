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
    LooksPanel { viewModel: host.viewModel; visible: host.viewModel.OpenTool === EditTool.Looks }
    AdjustPanel { viewModel: host.viewModel; visible: host.viewModel.OpenTool === EditTool.Adjust }
    CropPanel { viewModel: host.viewModel; visible: host.viewModel.OpenTool === EditTool.Crop }
    HealPanel { viewModel: host.viewModel; visible: host.viewModel.OpenTool === EditTool.Heal }
    RedEyePanel { viewModel: host.viewModel; visible: host.viewModel.OpenTool === EditTool.RedEye }
    FramesPanel { viewModel: host.viewModel; visible: host.viewModel.OpenTool === EditTool.Frames }
}
