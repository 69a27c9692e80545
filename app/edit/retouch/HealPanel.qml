import QtQuick
import Kiravo

ToolPanel {
    id: panel
    required property EditPageViewModel viewModel

    readonly property HealTool heal: panel.viewModel.Heal

    title: Strings.SpotHealTitle

    foot: [
        LabelledSlider {
            label: Strings.SpotHealBrushText

            CustomSlider {
                Markup.connection: EditConnection.BrushSize
                objectName: "brushSlider"
                width: parent.width
                from: 2
                to: 60
                stepSize: 1
                value: panel.heal.BrushSize

                Accessible.name: Strings.SpotHealBrushText
                onMoved: panel.heal.SizeBrush(value)
                onManipulationCompleted: panel.heal.BrushSized()
            }
        },
        ToolExitButtons {
            cancelConnection: EditConnection.ResetRetouch
            commitConnection: EditConnection.CommitRetouch
            onCancelled: panel.heal.Cancel()
            onCommitted: panel.heal.Commit()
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
