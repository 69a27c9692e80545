import QtQuick
import QtQuick.Layouts
import Kiravo

Item {
    id: page

    // While anything is laid over the page, the keyboard cannot reach what is beneath.
    readonly property bool covered: overlays.visibleChildren.length > 0

    Image {
        anchors.fill: parent
        source: Desktop.resource("illustrations/Backdrop.jpg")
        fillMode: Image.PreserveAspectCrop
        verticalAlignment: Image.AlignBottom
        asynchronous: true
        opacity: status === Image.Ready ? 1 : 0

        Behavior on opacity { NumberAnimation { duration: Theme.gentle } }
    }

    ScrollViewer {
        Markup.connection: MainConnection.ContentScroller
        anchors.fill: parent
        enabled: !page.covered
        contentMargin: Theme.barHeight

        ColumnLayout {
            anchors.centerIn: parent
            anchors.verticalCenterOffset: -2 * Theme.grid
            spacing: 12

            Heading {
                Layout.alignment: Qt.AlignHCenter
                text: Strings.SELECT_IMAGE_MAIN_PAGE
                color: Theme.textOnAccent
                font.pixelSize: Theme.displaySize
            }
            TextBlock {
                Layout.alignment: Qt.AlignHCenter
                text: Strings.MainPageInfoText
                color: Theme.backdropText
                font.pixelSize: Theme.leadSize
            }
            Row {
                Layout.alignment: Qt.AlignHCenter
                Layout.topMargin: 4 * Theme.grid
                spacing: 3 * Theme.grid

                MainTileView {
                    Markup.connection: MainConnection.GalleryTile
                    tileTitle: Strings.GALLERY_TILE
                    tileCaption: Strings.PITURE_LIBRARY_TILE
                    tileIconImagePath: Desktop.resource("pictures/library.svg")
                }
                MainTileView {
                    Markup.connection: MainConnection.CameraTile
                    tileTitle: Strings.CAMERA_TILE
                    tileCaption: Strings.CameraTileCaption
                    tileIconImagePath: Desktop.resource("pictures/camera.svg")
                }
            }
            Button {
                Markup.connection: MainConnection.WebEditorBanner
                Layout.alignment: Qt.AlignHCenter
                Layout.topMargin: 2 * Theme.grid
                visible: Desktop.isConfigured("webEditorAddress")
                flat: true
                iconName: "open_in_new"
                text: Strings.WebEditorBannerText
            }
        }
    }

    RowLayout {
        anchors { left: parent.left; right: parent.right; top: parent.top; margins: 2 * Theme.grid }
        enabled: !page.covered
        spacing: 10

        Image {
            Layout.leftMargin: 4
            source: Desktop.resource("pictures/kiravo.svg")
            sourceSize { width: 28; height: 28 }
        }
        Heading {
            Layout.fillWidth: true
            text: Strings.ABOUT_APP_KIRAVO_NAME
        }
        Button {
            Markup.connection: MainConnection.WebEditor
            visible: Desktop.isConfigured("webEditorAddress")
            text: Strings.WebEditorButtonText
        }
        IconButton {
            Markup.connection: MainConnection.Settings
            text: Strings.SettingsToolText
            iconName: "settings"
            onClicked: settingsFlyout.open()

            Flyout {
                id: settingsFlyout
                Markup.connection: MainConnection.SettingsFlyout

                SettingsOptionsControl { Markup.connection: MainConnection.SettingsMenu }
            }
        }
    }

    Item {
        id: overlays
        Markup.connection: MainConnection.LayoutGrid
        anchors.fill: parent

        AboutAppPage { Markup.connection: MainConnection.AboutPanel; anchors.fill: parent; visible: false }
        Preferences { Markup.connection: MainConnection.PreferencesPanel; anchors.fill: parent; visible: false }
        DownloadKvoControl {
            Markup.connection: MainConnection.DownloadBanner
            anchors.fill: parent
            visible: false
            iconSource: Desktop.resource("pictures/kiravo.svg")
        }
        WebView {
            Markup.connection: MainConnection.RateTheAppPage
            anchors.centerIn: parent
            width: 400
            visible: false
            onVisibleChanged: if (visible) source = Desktop.resource("pages/RateTheAppPage.html")

            Card { anchors { fill: parent; margins: -padding } z: -1 }
        }
        RateTheAppControl { Markup.connection: MainConnection.RateTheAppOverlay; anchors.fill: parent; visible: false }
        BetaUserControl { Markup.connection: MainConnection.BetaOverlay; anchors.fill: parent; visible: false }
        MakeAppDefaultControl { Markup.connection: MainConnection.MakeAppDefaultOverlay; anchors.fill: parent; visible: false }
        FlipViewControl { Markup.connection: MainConnection.OnboardingOverlay; anchors.fill: parent; visible: false }
        SignInPageControl { Markup.connection: MainConnection.SignInPrompt; anchors.fill: parent; visible: false }
    }
}
