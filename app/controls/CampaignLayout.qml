import QtQuick
import QtQuick.Layouts
import Kiravo

// The picture beside or above the words of a campaign card. Its children are the card's buttons.
GridLayout {
    id: layout

    default property alias buttons: buttonRow.data
    // What the card's control shows.
    required property string displayedImagePath
    required property string campaignHeadline
    required property string campaignContent
    // Shown when the campaign brings no picture.
    property string illustration
    readonly property bool landscape: state !== "FullScreenPortrait"

    columns: landscape ? 2 : 1
    columnSpacing: 4 * Theme.grid
    rowSpacing: 3 * Theme.grid
    states: [
        State { name: "FullScreenLandscape" },
        State { name: "FullScreenPortrait" }
    ]

    Image {
        Layout.fillWidth: !layout.landscape
        Layout.preferredWidth: 320
        Layout.preferredHeight: 240
        Layout.topMargin: layout.landscape ? 0 : 3 * Theme.grid
        source: layout.displayedImagePath || Desktop.resource("illustrations/" + layout.illustration)
        sourceSize.height: 480
        fillMode: Image.PreserveAspectCrop
        asynchronous: true
    }
    ColumnLayout {
        spacing: 12

        Heading {
            Layout.fillWidth: true
            text: layout.campaignHeadline
            font.pixelSize: Theme.headingSize
        }
        Paragraph {
            Layout.fillWidth: true
            text: layout.campaignContent
        }
        Row {
            id: buttonRow
            Layout.topMargin: 12
            spacing: Theme.grid
        }
    }
}
