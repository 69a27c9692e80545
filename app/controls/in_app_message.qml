import QtQuick
import Kiravo

Overlay {
    onDismissed: noButton.clicked()

    Card {
        anchors.centerIn: parent
        width: layout.landscape ? 720 : 440

        corner: CloseButton {
            Markup.connection: 6
            visible: owner.isCancelButtonVisible
            iconName: owner.cancelButtonImageSource ? "" : "close"

            Image {
                anchors.centerIn: parent
                source: owner.cancelButtonImageSource
                sourceSize: Qt.size(20, 20)
            }
        }

        CampaignLayout {
            id: layout
            Markup.connection: 2
            illustration: "Looks.jpg"

            Button {
                Markup.connection: 9
                text: Strings.CampaignYesText
                highlighted: true
            }
            Button {
                id: noButton
                Markup.connection: 8
                text: Strings.CampaignNoText
            }
        }
    }
}
