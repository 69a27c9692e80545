import QtQuick
import Kiravo

ToolPanel {
    id: panel
    required property EditPageViewModel viewModel

    title: Strings.LooksToolText
    footVisible: panel.viewModel.Lists.LooksSliderShown

    actions: [
        IconButton {
            Markup.connection: EditConnection.DeleteCustomLook
            visible: panel.viewModel.Lists.IsCustomLook
            text: Strings.DeleteCustomLookText
            iconName: "delete_outline"
        },
        IconButton { Markup.connection: EditConnection.AddCustomLook; text: Strings.AddCustomLookText; iconName: "add" }
    ]
    foot: LabelledSlider {
        label: looksSlider.model.Label

        StateSlider { id: looksSlider; Markup.connection: EditConnection.LooksSlider; objectName: "looksSlider"; model: panel.viewModel.Lists.LooksSlider }
    }

    Accordion { list: panel.viewModel.Lists.Looks; showsCovers: true }
}
