import QtQuick
import QtQuick.Layouts
import Kiravo

Overlay {
    onDismissed: cancelButton.clicked()

    Card {
        Markup.connection: 2
        anchors.centerIn: parent
        width: 420
        spacing: 2 * Theme.grid

        Heading {
            Layout.fillWidth: true
            font.pixelSize: Theme.headingSize
            text: Strings.UPLOAD_TO_LABEL + " Facebook"
        }
        Paragraph {
            Markup.connection: 4
            Layout.fillWidth: true
            color: Theme.textMuted
            text: Strings.FB_CONNECTING_MSG
        }
        TextField {
            Markup.connection: 5
            Layout.fillWidth: true
            text: "Add Caption"
        }
        RowLayout {
            Markup.connection: 3
            Layout.alignment: Qt.AlignRight
            spacing: Theme.grid

            Button {
                id: cancelButton
                Markup.connection: 6
                text: Strings.SIGNOUT_POPUP_DECLINE
            }
            Button {
                Markup.connection: 7
                highlighted: true
                text: Strings.FB_SHARE_BUTTON_TEXT
            }
        }
    }
}
