import QtQuick
import Kiravo

ToolPanel {
    id: panel
    required property EditPageViewModel viewModel

    title: Strings.AdjustToolText
    footVisible: panel.viewModel.Lists.AdjustSlidersShown && adjustments.showsChosen

    foot: [
        LabelledSlider {
            label: firstSlider.model.Label

            StateSlider {
                id: firstSlider
                Markup.connection: EditConnection.FirstSlider
                objectName: "firstSlider"
                model: panel.viewModel.Lists.FirstSlider
                onMoved: panel.viewModel.Adjust.MoveFirstSlider(value)
            }
        },
        LabelledSlider {
            visible: panel.viewModel.Lists.AdjustmentsSecondSliderEnabled
            label: secondSlider.model.Label

            StateSlider {
                id: secondSlider
                Markup.connection: EditConnection.SecondSlider
                objectName: "secondSlider"
                model: panel.viewModel.Lists.SecondSlider
                onMoved: panel.viewModel.Adjust.MoveSecondSlider(value)
            }
        },
        ToggleSwitch {
            Markup.connection: EditConnection.RadialBlurInvert
            width: parent.width
            visible: panel.viewModel.RadialBlur.ControlShown
            text: Strings.RadialBlurInvertText
            checked: panel.viewModel.RadialBlurInvertEnabled
            onClicked: panel.viewModel.RadialBlur.ToggleInvert()
            onToggled: checked = Qt.binding(() => panel.viewModel.RadialBlurInvertEnabled)
        }
    ]

    Accordion { id: adjustments; list: panel.viewModel.Lists.Adjustments }
}
