import QtQuick
import Kiravo

ToolPanel {
    title: Strings.BordersToolText

    Accordion { list: viewModel.Lists.Borders }
}
