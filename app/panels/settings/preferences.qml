import QtQuick
import QtQuick.Layouts
import Kiravo

Overlay {
    color: Theme.canvas
    onDismissed: AppWindow.requestBack()

    component SectionLabel: TextBlock {
        color: Theme.textMuted
        font.weight: Font.Medium
    }

    Rectangle {
        id: bar
        width: parent.width
        height: Theme.barHeight
        color: Theme.panel

        IconButton {
            id: back
            anchors { left: parent.left; leftMargin: 6; verticalCenter: parent.verticalCenter }
            text: Strings.BackText
            iconName: "arrow_back"
            onClicked: AppWindow.requestBack()
        }
        TextBlock {
            anchors { left: back.right; leftMargin: 18; verticalCenter: parent.verticalCenter }
            text: Strings.PREFERENCES_TEXT
            font.weight: Font.DemiBold
        }
    }

    ScrollViewer {
        Markup.connection: PreferencesConnection.Scroller
        objectName: "preferencesScroller"
        anchors { left: parent.left; right: parent.right; top: bar.bottom; bottom: parent.bottom }
        contentMargin: 3 * Theme.grid

        ColumnLayout {
            anchors { top: parent.top; topMargin: 3 * Theme.grid; horizontalCenter: parent.horizontalCenter }
            width: 680
            spacing: 12

            SectionLabel { text: Strings.SaveAndShareText }
            JpegQualityPage { Markup.connection: PreferencesConnection.JpegQuality; Layout.fillWidth: true }
            ResizeImagePage { Markup.connection: PreferencesConnection.ResizeImage; Layout.fillWidth: true }

            SectionLabel {
                Layout.topMargin: 12
                visible: usageData.visible
                text: Strings.PREFERENCES_TRACKING_TEXT
            }
            Card {
                id: usageData
                Layout.fillWidth: true
                visible: Desktop.isConfigured("analyticsAddress")
                padding: 20
                spacing: 4

                ToggleSwitch {
                    Markup.connection: PreferencesConnection.TrackingSwitch
                    Layout.fillWidth: true
                    text: Strings.PREFERENCES_TRACKING_ENABLED_TEXT
                }
                Paragraph {
                    Layout.fillWidth: true
                    text: Strings.PREFERENCES_TRACKING_INFOTEXT
                }
                HyperlinkButton {
                    Markup.connection: PreferencesConnection.LearnMoreLink
                    text: Strings.LEARN_MORE_TRACKING_TEXT
                    navigateUri: Strings.LEARN_MORE_TRACKING_URL
                }
            }

            SectionLabel {
                Layout.topMargin: 12
                visible: facebookAccount.visible
                text: Strings.PREFERENCES_FACEBOOK_TEXT
            }
            Card {
                id: facebookAccount
                Markup.connection: PreferencesConnection.FacebookPanel
                Layout.fillWidth: true
                visible: false
                padding: 20
                spacing: Theme.grid

                TextBlock { Markup.connection: PreferencesConnection.FacebookUser; Layout.fillWidth: true; elide: Text.ElideRight }
                Button {
                    Markup.connection: PreferencesConnection.FacebookLogout
                    text: Strings.PREFERENCES_FACEBOOK_SIGN_OUT
                }
            }

            Card {
                Markup.connection: PreferencesConnection.ServicePanel
                objectName: "servicePanel"
                Layout.fillWidth: true
                padding: 20

                ToggleSwitch {
                    Markup.connection: PreferencesConnection.ServerStageSwitch
                    Layout.fillWidth: true
                    text: Strings.ProductionServersText
                    checked: true
                }
            }
        }
    }
}
