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

        RadioButton { Markup.connection: 4; tag: "Original"; text: Strings.RESIZE_ORIGINAL_OPTION }
        RadioButton { Markup.connection: 5; tag: "800"; text: Strings.RESIZE_800_OPTION }
        RadioButton { Markup.connection: 6; tag: "1366"; text: Strings.RESIZE_1366_OPTION }
        RadioButton { Markup.connection: 7; tag: "1920"; text: Strings.RESIZE_1920_OPTION }
        RadioButton { Markup.connection: 8; tag: "2000"; text: Strings.RESIZE_2000_OPTION }
        RadioButton { Markup.connection: 9; tag: "4000"; text: Strings.RESIZE_4000_OPTION }
        RadioButton { id: custom; Markup.connection: 10; tag: "Custom"; text: Strings.RESIZE_CUSTOM_OPTION }
    }
    RowLayout {
        Layout.topMargin: Theme.grid
        opacity: custom.checked ? 1 : Theme.disabledOpacity

        TextBlock { Layout.fillWidth: true; text: Strings.CustomSizeText }
        TextBlock { Markup.connection: 3; color: Theme.accentHover }
    }
    Slider {
        Markup.connection: 2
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
