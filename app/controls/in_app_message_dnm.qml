import QtQuick
import Kiravo

Overlay {
    onDismissed: noButton.clicked()

    Card {
        anchors.centerIn: parent
        width: layout.landscape ? 720 : 440

        CampaignLayout {
            id: layout
            Markup.connection: 2
            illustration: "CharmLooks.jpg"

            Button {
                Markup.connection: 10
                text: Strings.CampaignYesText
                highlighted: true
            }
            Button {
                id: noButton
                Markup.connection: 9
                text: Strings.CampaignNoText
            }
        }
    }
}
