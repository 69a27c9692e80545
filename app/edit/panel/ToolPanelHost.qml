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
    color: host.viewModel.BorderPanelVisible ? Theme.framesPanel : Theme.panel

    ToolOverview { id: overview; visible: !host.viewModel.ControlPanelVisible }
    LooksPanel { viewModel: host.viewModel; visible: host.viewModel.LooksPanelVisible }
    AdjustPanel { viewModel: host.viewModel; visible: host.viewModel.AdjustPanelVisible }
    CropPanel { viewModel: host.viewModel; visible: host.viewModel.CropPanelVisible }
    HealPanel { viewModel: host.viewModel; visible: host.viewModel.BlemishRemovalPanelVisible }
    RedEyePanel { viewModel: host.viewModel; visible: host.viewModel.RedEyePanelVisible }
    BordersPanel { viewModel: host.viewModel; visible: host.viewModel.BorderPanelVisible }
}
