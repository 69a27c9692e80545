import QtQuick
import Kiravo

ToolPanel {
    title: Strings.LooksToolText
    footVisible: viewModel.LooksSliderPanelVisible

    actions: [
        IconButton {
            Markup.connection: EditConnection.DeleteCustomLook
            visible: viewModel.Lists.IsCustomLook
            text: Strings.DeleteCustomLookText
            iconName: "delete_outline"
        },
        IconButton { Markup.connection: EditConnection.AddCustomLook; text: Strings.AddCustomLookText; iconName: "add" }
    ]
    foot: LabelledSlider {
        label: slider.model.Label

        StateSlider { Markup.connection: EditConnection.LooksSlider; objectName: "looksSlider"; model: viewModel.Lists.LooksSlider }
    }

    Accordion { list: viewModel.Lists.Looks; showsCovers: true }
}
