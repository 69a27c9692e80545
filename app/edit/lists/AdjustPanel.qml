import QtQuick
import Kiravo
import "../panel"

ToolPanel {
    title: Strings.AdjustToolText
    footVisible: viewModel.AdjustmentSliderPanelVisible && adjustments.showsChosen

    foot: [
        LabelledSlider {
            label: slider.model.Label

            StateSlider { Markup.connection: 245; objectName: "firstSlider"; model: viewModel.Lists.FirstSlider }
        },
        LabelledSlider {
            visible: viewModel.Lists.AdjustmentsSecondSliderEnabled
            label: slider.model.Label

            StateSlider { Markup.connection: 247; objectName: "secondSlider"; model: viewModel.Lists.SecondSlider }
        },
        ToggleSwitch {
            Markup.connection: 248
            width: parent.width
            visible: viewModel.RadiulBlurBoxVisible
            text: Strings.RadialBlurInvertText
            checked: viewModel.RadialBlurInvertEnabled
            onToggled: checked = Qt.binding(() => viewModel.RadialBlurInvertEnabled)
        }
    ]

    Accordion { id: adjustments; list: viewModel.Lists.Adjustments }
}
