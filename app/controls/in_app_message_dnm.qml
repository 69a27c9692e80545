import QtQuick
import Kiravo

Overlay {
    id: message
    required property InAppMessageControlDnm owner

    onDismissed: noButton.clicked()

    Card {
        anchors.centerIn: parent
        width: layout.landscape ? 720 : 440

        CampaignLayout {
            id: layout
            Markup.connection: DoNotMissConnection.States
            displayedImagePath: message.owner.displayedImagePath
            campaignHeadline: message.owner.campaignHeadline
            campaignContent: message.owner.campaignContent
            illustration: "CharmLooks.jpg"

            Button {
                Markup.connection: DoNotMissConnection.Yes
                text: Strings.CampaignYesText
                highlighted: true
            }
            Button {
                id: noButton
                Markup.connection: DoNotMissConnection.No
                text: Strings.CampaignNoText
            }
        }
    }
}
