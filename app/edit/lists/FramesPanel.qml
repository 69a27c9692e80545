import QtQuick
import Kiravo

ToolPanel {
    id: panel
    required property FramesTool tool

    title: Strings.BordersToolText

    Accordion { list: panel.tool.List }
}
