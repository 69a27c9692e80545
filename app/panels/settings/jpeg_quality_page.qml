import QtQuick
import QtQuick.Layouts
import Kiravo

Card {
    padding: 20
    spacing: Theme.grid

    Heading { text: Strings.JPEG_QUALITY_HEADING_TEXT }
    Paragraph {
        Layout.fillWidth: true
        text: Strings.JpegQualityInfoText
    }
    Flow {
        Layout.fillWidth: true
        Layout.topMargin: 4
        spacing: Theme.grid

        RadioButton { Markup.connection: 9; tag: "Low"; text: Strings.JPEG_LOW_QUALITY }
        RadioButton { Markup.connection: 8; tag: "Medium"; text: Strings.JPEG_MEDIUM_QUALITY }
        RadioButton { Markup.connection: 7; tag: "High"; text: Strings.JPEG_HIGH_QUALITY }
        RadioButton { Markup.connection: 6; tag: "VeryHigh"; text: Strings.JPEG_VERYHIGH_QUALITY }
        RadioButton { Markup.connection: 5; tag: "Maximum"; text: Strings.JPEG_MAXIMUM_QUALITY }
    }
    RowLayout {
        Layout.topMargin: Theme.grid

        TextBlock { Markup.connection: 2; Layout.fillWidth: true }
        TextBlock { Markup.connection: 3; color: Theme.accentHover }
    }
    Slider {
        Markup.connection: 4
        Layout.fillWidth: true
        Layout.topMargin: -4
        to: 100
        stepSize: 1

        Accessible.name: Strings.JPEG_QUALITY_TEXT
    }
}
