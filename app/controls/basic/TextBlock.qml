import QtQuick
import Kiravo

// Plain text: a file name or a server's message is never read as markup.
Text {
    color: Theme.text
    linkColor: Theme.accentHover
    font.family: Theme.fontFamily
    font.pixelSize: Theme.bodySize
    textFormat: Text.PlainText

    Accessible.role: Accessible.StaticText
    Accessible.name: text
}
