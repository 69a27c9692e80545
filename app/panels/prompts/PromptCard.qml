import QtQuick
import QtQuick.Layouts
import Kiravo

// A card in the middle of its parent that opens with a picture, a heading and a text.
Card {
    property alias picture: image.source
    property alias heading: headingText.text
    property alias text: infoText.text

    anchors.centerIn: parent
    spacing: 12

    Image {
        id: image
        Layout.alignment: Qt.AlignHCenter
        source: Desktop.resource("pictures/kiravo.svg")
        sourceSize { width: 56; height: 56 }
    }
    Heading {
        id: headingText
        Layout.fillWidth: true
        font.pixelSize: Theme.headingSize
        horizontalAlignment: Text.AlignHCenter
    }
    Paragraph {
        id: infoText
        Layout.fillWidth: true
        horizontalAlignment: Text.AlignHCenter
    }
}
