import QtQuick
import Kiravo

ToolPanel {
    id: panel
    required property EditPageViewModel viewModel

    title: Strings.BordersToolText

    Accordion { list: panel.viewModel.Frames.List }
}
