import QtQuick
import Kiravo

ToolPanel {
    title: Strings.AdjustToolText
    footVisible: viewModel.AdjustmentSliderPanelVisible && adjustments.showsChosen

    foot: [
        LabelledSlider {
            label: slider.model.Label

            StateSlider { Markup.connection: EditConnection.FirstSlider; objectName: "firstSlider"; model: viewModel.Lists.FirstSlider }
        },
        LabelledSlider {
            visible: viewModel.Lists.AdjustmentsSecondSliderEnabled
            label: slider.model.Label

            StateSlider { Markup.connection: EditConnection.SecondSlider; objectName: "secondSlider"; model: viewModel.Lists.SecondSlider }
        },
        ToggleSwitch {
            Markup.connection: EditConnection.RadialBlurInvert
            width: parent.width
            visible: viewModel.RadiulBlurBoxVisible
            text: Strings.RadialBlurInvertText
            checked: viewModel.RadialBlurInvertEnabled
            onToggled: checked = Qt.binding(() => viewModel.RadialBlurInvertEnabled)
        }
    ]

    Accordion { id: adjustments; list: viewModel.Lists.Adjustments }
}
