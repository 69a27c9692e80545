import QtQuick
import QtQuick.Layouts
import Kiravo

Overlay {
    onDismissed: closeButton.clicked()

    ScrollViewer {
        anchors.fill: parent

        PromptCard {
            heading: Strings.RateTheAppHeadingText
            text: Strings.RateTheAppInfoText
            corner: CloseButton { id: closeButton; Markup.connection: RateTheAppConnection.Cancel }

            Rating {
                Markup.connection: RateTheAppConnection.Rating
                Layout.alignment: Qt.AlignHCenter

                Accessible.name: Strings.RatingText
            }
            Button {
                Markup.connection: RateTheAppConnection.Submit
                Layout.fillWidth: true
                Layout.preferredHeight: 40
                Layout.topMargin: Theme.grid
                text: Strings.RateTheAppSubmitButtonText
                highlighted: true
            }
        }
    }
}
