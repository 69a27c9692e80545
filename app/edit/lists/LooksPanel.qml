import QtQuick
import Kiravo

ToolPanel {
    id: panel
    required property LooksTool tool

    title: Strings.LooksToolText
    toolId: EditTool.Looks
    iconName: "palette"
    description: Strings.LooksToolDescription
    footVisible: panel.tool.Lists.LooksSliderShown

    actions: [
        IconButton {
            visible: panel.tool.Lists.IsCustomLook
            text: Strings.DeleteCustomLookText
            iconName: "delete_outline"
            onClicked: panel.tool.DeleteLook()
        },
        IconButton {
            text: Strings.AddCustomLookText
            iconName: "add"
            onClicked: panel.tool.AddLook()
        }
    ]
    foot: LabelledSlider {
        label: looksSlider.model.Label

        StateSlider {
            id: looksSlider
            objectName: "looksSlider"
            model: panel.tool.Lists.LooksSlider
            onMoved: panel.tool.MoveSlider(value)
        }
    }

    Accordion { list: panel.tool.Lists.Looks; showsCovers: true }
}
