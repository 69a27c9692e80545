import QtQuick
import Kiravo

// A symbol of the Material icon font, by its name: "undo", "crop", "arrow_back".
Text {
    property string name
    property int size: Theme.iconSize

    text: name
    color: Theme.text
    font.family: Theme.iconFontFamily
    font.pixelSize: size
    textFormat: Text.PlainText
    horizontalAlignment: Text.AlignHCenter
    verticalAlignment: Text.AlignVCenter

    Accessible.ignored: true
}
