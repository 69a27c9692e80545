import QtQuick
import Kiravo
import "../panel"

ToolPanel {
    title: Strings.BordersToolText

    Accordion { list: viewModel.Lists.Borders }
}
