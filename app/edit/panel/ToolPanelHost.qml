import QtQuick
import Kiravo
import "../lists"

Rectangle {
    property alias tools: overview.tools

    // Dark frames would be lost on the usual colour.
    color: viewModel.BorderPanelVisible ? "#444444" : Theme.panel

    ToolOverview { id: overview; visible: !viewModel.ControlPanelVisible }
    LooksPanel { visible: viewModel.LooksPanelVisible }
    AdjustPanel { visible: viewModel.AdjustPanelVisible }
    BordersPanel { visible: viewModel.BorderPanelVisible }
}
