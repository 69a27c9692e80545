import QtQuick
import QtQuick.Layouts
import Kiravo

Card {
    padding: 20
    spacing: Theme.grid

    Heading { text: Strings.IMAGE_RESIZE_TEXT }
    Paragraph {
        Layout.fillWidth: true
        text: Strings.ResizeImageInfoText
    }
    Flow {
        Layout.fillWidth: true
        Layout.topMargin: 4
        spacing: Theme.grid

        RadioButton { Markup.connection: ResizeImageConnection.Original; tag: "Original"; text: Strings.RESIZE_ORIGINAL_OPTION }
        RadioButton { Markup.connection: ResizeImageConnection.Pixels800; tag: "800"; text: Strings.RESIZE_800_OPTION }
        RadioButton { Markup.connection: ResizeImageConnection.Pixels1366; tag: "1366"; text: Strings.RESIZE_1366_OPTION }
        RadioButton { Markup.connection: ResizeImageConnection.Pixels1920; tag: "1920"; text: Strings.RESIZE_1920_OPTION }
        RadioButton { Markup.connection: ResizeImageConnection.Pixels2000; tag: "2000"; text: Strings.RESIZE_2000_OPTION }
        RadioButton { Markup.connection: ResizeImageConnection.Pixels4000; tag: "4000"; text: Strings.RESIZE_4000_OPTION }
        RadioButton { id: custom; Markup.connection: ResizeImageConnection.Custom; tag: "Custom"; text: Strings.RESIZE_CUSTOM_OPTION }
    }
    RowLayout {
        Layout.topMargin: Theme.grid
        opacity: custom.checked ? 1 : Theme.disabledOpacity

        TextBlock { Layout.fillWidth: true; text: Strings.CustomSizeText }
        TextBlock { Markup.connection: ResizeImageConnection.Pixels; color: Theme.accentHover }
    }
    Slider {
        Markup.connection: ResizeImageConnection.Slider
        Layout.fillWidth: true
        Layout.topMargin: -4
        enabled: custom.checked
        // In steps of 200 pixels, from 200 to 8000.
        to: 39
        stepSize: 1
        snapMode: Slider.SnapAlways

        Accessible.name: Strings.CustomSizeText
    }
}
