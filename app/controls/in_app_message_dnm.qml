import QtQuick
import Kiravo

Overlay {
    onDismissed: noButton.clicked()

    Card {
        anchors.centerIn: parent
        width: layout.landscape ? 720 : 440

        CampaignLayout {
            id: layout
            Markup.connection: DoNotMissConnection.States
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
