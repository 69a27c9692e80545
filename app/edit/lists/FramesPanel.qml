import QtQuick
import Kiravo

ToolPanel {
    id: panel
    required property FramesTool tool

    title: Strings.BordersToolText
    toolId: EditTool.Frames
    iconName: "filter_frames"
    description: Strings.BordersToolDescription

    Accordion { list: panel.tool.List }
}
