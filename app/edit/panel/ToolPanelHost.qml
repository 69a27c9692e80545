import QtQuick
import Kiravo
import "../crop"
import "../lists"
import "../retouch"

Rectangle {
    property alias tools: overview.tools

    // Dark frames would be lost on the usual colour.
    color: viewModel.BorderPanelVisible ? Theme.framesPanel : Theme.panel

    ToolOverview { id: overview; visible: !viewModel.ControlPanelVisible }
    LooksPanel { visible: viewModel.LooksPanelVisible }
    AdjustPanel { visible: viewModel.AdjustPanelVisible }
    CropPanel { visible: viewModel.CropPanelVisible }
    HealPanel { visible: viewModel.BlemishRemovalPanelVisible }
    RedEyePanel { visible: viewModel.RedEyePanelVisible }
    BordersPanel { visible: viewModel.BorderPanelVisible }
}
