import QtQuick
import QtQuick.Layouts
import Kiravo

Overlay {
    onDismissed: cancelButton.clicked()

    Card {
        Markup.connection: FacebookConnection.Content
        anchors.centerIn: parent
        width: 420
        spacing: 2 * Theme.grid

        Heading {
            Layout.fillWidth: true
            font.pixelSize: Theme.headingSize
            text: Strings.UPLOAD_TO_LABEL + " Facebook"
        }
        Paragraph {
            Markup.connection: FacebookConnection.Message
            Layout.fillWidth: true
            color: Theme.textMuted
            text: Strings.FB_CONNECTING_MSG
        }
        TextField {
            Markup.connection: FacebookConnection.Caption
            Layout.fillWidth: true
            text: "Add Caption"
        }
        RowLayout {
            Markup.connection: FacebookConnection.Buttons
            Layout.alignment: Qt.AlignRight
            spacing: Theme.grid

            Button {
                id: cancelButton
                Markup.connection: FacebookConnection.Cancel
                text: Strings.SIGNOUT_POPUP_DECLINE
            }
            Button {
                Markup.connection: FacebookConnection.Share
                highlighted: true
                text: Strings.FB_SHARE_BUTTON_TEXT
            }
        }
    }
}
