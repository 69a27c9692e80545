import QtQuick
import Kiravo

Overlay {
    onDismissed: noButton.clicked()

    Card {
        anchors.centerIn: parent
        width: layout.landscape ? 720 : 440

        corner: CloseButton {
            Markup.connection: CampaignConnection.Close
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
            Markup.connection: CampaignConnection.States
            illustration: "Looks.jpg"

            Button {
                Markup.connection: CampaignConnection.Yes
                text: Strings.CampaignYesText
                highlighted: true
            }
            Button {
                id: noButton
                Markup.connection: CampaignConnection.No
                text: Strings.CampaignNoText
            }
        }
    }
}
