import QtQuick
import Kiravo
import "../panel"

ToolPanel {
    title: Strings.LooksToolText
    footVisible: viewModel.LooksSliderPanelVisible

    actions: [
        IconButton {
            Markup.connection: 119
            visible: viewModel.Lists.IsCustomLook
            text: Strings.DeleteCustomLookText
            iconName: "delete_outline"
        },
        IconButton { Markup.connection: 118; text: Strings.AddCustomLookText; iconName: "add" }
    ]
    foot: LabelledSlider {
        label: slider.model.Label

        StateSlider { Markup.connection: 241; objectName: "looksSlider"; model: viewModel.Lists.LooksSlider }
    }

    Accordion { list: viewModel.Lists.Looks; showsCovers: true }
}
