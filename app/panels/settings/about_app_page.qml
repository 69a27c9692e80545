import QtQuick
import QtQuick.Layouts
import Kiravo

Overlay {
    onDismissed: closeButton.clicked()

    component CentredText: Paragraph {
        Layout.fillWidth: true
        horizontalAlignment: Text.AlignHCenter
    }

    Card {
        anchors.centerIn: parent
        width: 480
        spacing: 4
        corner: CloseButton { id: closeButton; Markup.connection: AboutConnection.Close }

        Image {
            Layout.alignment: Qt.AlignHCenter
            source: Desktop.resource("pictures/kiravo.svg")
            sourceSize { width: 80; height: 80 }

            Accessible.role: Accessible.Graphic
            Accessible.name: Strings.ABOUT_APP_LOGO_TEXT
        }
        Heading {
            Layout.alignment: Qt.AlignHCenter
            Layout.topMargin: Theme.grid
            text: Strings.ABOUT_APP_KIRAVO_NAME
            font.pixelSize: Theme.titleSize
        }
        CentredText { Markup.connection: AboutConnection.Version }

        CentredText {
            Layout.topMargin: 2 * Theme.grid
            text: Strings.ABOUT_APP_CREDITS
            color: Theme.text
            font.weight: Font.Medium
        }
        CentredText { Markup.connection: AboutConnection.Credits }

        Divider {
            Layout.fillWidth: true
            Layout.topMargin: 2 * Theme.grid
            Layout.bottomMargin: 2 * Theme.grid
        }
        CentredText {
            text: Strings.ABOUT_APP_LEGAL_PART1 + " " + Strings.ABOUT_APP_LEGAL_PART2 + " " + Strings.ABOUT_APP_LEGAL_PART3
            font.pixelSize: Theme.captionSize
        }
        Row {
            Layout.alignment: Qt.AlignHCenter
            Layout.topMargin: Theme.grid
            visible: Desktop.isConfigured("websiteAddress")
            spacing: 2 * Theme.grid

            HyperlinkButton { Markup.connection: AboutConnection.LegalTermsLink; text: Strings.ABOUT_APP_GENERAL_LICENSE }
            HyperlinkButton { text: Strings.ABOUT_APP_TERMS_OF_USE; navigateUri: Strings.ABOUT_APP_TERMS_OF_USE_URL }
            HyperlinkButton { text: Strings.ABOUT_APP_PRIVACY; navigateUri: Strings.ABOUT_APP_PRIVACY_URL }
            HyperlinkButton { text: Strings.ThirdPartyNoticesText; navigateUri: Strings.THIRD_PARTY_LEGAL_URL }
        }
        Row {
            Markup.connection: AboutConnection.UsOnlyPanel
            Layout.alignment: Qt.AlignHCenter

            HyperlinkButton { text: Strings.CCPA_TEXT; navigateUri: Strings.CCPA_URL }
        }
    }
}
