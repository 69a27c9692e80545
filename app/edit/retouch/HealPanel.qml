import QtQuick
import Kiravo

ToolPanel {
    id: panel
    required property HealTool tool

    title: Strings.SpotHealTitle
    toolId: EditTool.Heal
    toolName: Strings.HealToolText
    iconName: "healing"
    description: Strings.HealToolDescription

    foot: [
        LabelledSlider {
            label: Strings.SpotHealBrushText

            CustomSlider {
                objectName: "brushSlider"
                width: parent.width
                from: 2
                to: 60
                stepSize: 1
                value: panel.tool.BrushSize

                Accessible.name: Strings.SpotHealBrushText
                onMoved: panel.tool.SizeBrush(value)
                onManipulationCompleted: panel.tool.BrushSized()
            }
        },
        ToolExitButtons {
            onCancelled: panel.tool.Cancel()
            onCommitted: panel.tool.Commit()
        }
    ]

    Column {
        anchors { fill: parent; margins: 2 * Theme.grid }
        spacing: 2 * Theme.grid

        Advice { iconName: "ads_click"; text: Strings.SpotHealInfoTextForRemoveBlemishes }
        Advice { iconName: "radio_button_unchecked"; text: Strings.SpotHealInfoTextForPrecision }
        Advice { iconName: "zoom_in"; text: Strings.SpotHealInfoTextForZoom }
    }
}
