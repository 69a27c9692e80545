import QtQuick
import Kiravo

Overlay {
    id: message
    required property InAppMessageControl owner

    onDismissed: noButton.clicked()

    Card {
        anchors.centerIn: parent
        width: layout.landscape ? 720 : 440

        corner: CloseButton {
            Markup.connection: CampaignConnection.Close
            visible: message.owner.isCancelButtonVisible
            iconName: message.owner.cancelButtonImageSource ? "" : "close"

            Image {
                anchors.centerIn: parent
                source: message.owner.cancelButtonImageSource
                sourceSize { width: 20; height: 20 }
            }
        }

        CampaignLayout {
            id: layout
            Markup.connection: CampaignConnection.States
            displayedImagePath: message.owner.displayedImagePath
            campaignHeadline: message.owner.campaignHeadline
            campaignContent: message.owner.campaignContent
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
