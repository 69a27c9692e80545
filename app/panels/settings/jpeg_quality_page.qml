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

        RadioButton { Markup.connection: JpegQualityConnection.Low; tag: "Low"; text: Strings.JPEG_LOW_QUALITY }
        RadioButton { Markup.connection: JpegQualityConnection.Medium; tag: "Medium"; text: Strings.JPEG_MEDIUM_QUALITY }
        RadioButton { Markup.connection: JpegQualityConnection.High; tag: "High"; text: Strings.JPEG_HIGH_QUALITY }
        RadioButton { Markup.connection: JpegQualityConnection.VeryHigh; tag: "VeryHigh"; text: Strings.JPEG_VERYHIGH_QUALITY }
        RadioButton { Markup.connection: JpegQualityConnection.Maximum; tag: "Maximum"; text: Strings.JPEG_MAXIMUM_QUALITY }
    }
    RowLayout {
        Layout.topMargin: Theme.grid

        TextBlock { Markup.connection: JpegQualityConnection.Heading; Layout.fillWidth: true }
        TextBlock { Markup.connection: JpegQualityConnection.Percent; color: Theme.accentHover }
    }
    Slider {
        Markup.connection: JpegQualityConnection.Slider
        Layout.fillWidth: true
        Layout.topMargin: -4
        to: 100
        stepSize: 1

        Accessible.name: Strings.JPEG_QUALITY_TEXT
    }
}
