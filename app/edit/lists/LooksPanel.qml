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
            onClicked: panel.viewModel.Looks.DeleteLook()
        },
        IconButton {
            Markup.connection: EditConnection.AddCustomLook
            text: Strings.AddCustomLookText
            iconName: "add"
            onClicked: panel.viewModel.Looks.AddLook()
        }
    ]
    foot: LabelledSlider {
        label: looksSlider.model.Label

        StateSlider {
            id: looksSlider
            Markup.connection: EditConnection.LooksSlider
            objectName: "looksSlider"
            model: panel.viewModel.Lists.LooksSlider
            onMoved: panel.viewModel.Looks.MoveSlider(value)
        }
    }

    Accordion { list: panel.viewModel.Lists.Looks; showsCovers: true }
}
