import QtQuick
import QtQuick.Layouts
import Kiravo

Item {
    id: page

    // While anything is laid over the page, the keyboard cannot reach what is beneath.
    readonly property bool covered: overlays.visibleChildren.length > 0

    Image {
        anchors.fill: parent
        source: desktop.resource("illustrations/Backdrop.jpg")
        fillMode: Image.PreserveAspectCrop
        verticalAlignment: Image.AlignBottom
        asynchronous: true
        opacity: status === Image.Ready ? 1 : 0

        Behavior on opacity { NumberAnimation { duration: Theme.gentle } }
    }

    ScrollViewer {
        Markup.connection: 2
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
                color: "#C7FFFFFF"
                font.pixelSize: 15
            }
            Row {
                Layout.alignment: Qt.AlignHCenter
                Layout.topMargin: 4 * Theme.grid
                spacing: 3 * Theme.grid

                MainTileView {
                    Markup.connection: 13
                    tileTitle: Strings.GALLERY_TILE
                    tileCaption: Strings.PITURE_LIBRARY_TILE
                    tileIconImagePath: desktop.resource("pictures/library.svg")
                }
                MainTileView {
                    Markup.connection: 14
                    tileTitle: Strings.CAMERA_TILE
                    tileCaption: Strings.CameraTileCaption
                    tileIconImagePath: desktop.resource("pictures/camera.svg")
                }
            }
            Button {
                Markup.connection: 16
                Layout.alignment: Qt.AlignHCenter
                Layout.topMargin: 2 * Theme.grid
                visible: desktop.isConfigured("webEditorAddress")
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
            source: desktop.resource("pictures/kiravo.svg")
            sourceSize: Qt.size(28, 28)
        }
        Heading {
            Layout.fillWidth: true
            text: Strings.ABOUT_APP_KIRAVO_NAME
        }
        Button {
            Markup.connection: 17
            visible: desktop.isConfigured("webEditorAddress")
            text: Strings.WebEditorButtonText
        }
        IconButton {
            Markup.connection: 15
            text: Strings.SettingsToolText
            iconName: "settings"
            onClicked: settingsFlyout.open()

            Flyout {
                id: settingsFlyout
                Markup.connection: 20

                SettingsOptionsControl { Markup.connection: 21 }
            }
        }
    }

    Item {
        id: overlays
        Markup.connection: 3
        anchors.fill: parent

        AboutAppPage { Markup.connection: 7; anchors.fill: parent; visible: false }
        Preferences { Markup.connection: 8; anchors.fill: parent; visible: false }
        DownloadKvoControl {
            Markup.connection: 12
            anchors.fill: parent
            visible: false
            iconSource: desktop.resource("pictures/kiravo.svg")
        }
        WebView {
            Markup.connection: 10
            anchors.centerIn: parent
            width: 400
            visible: false
            onVisibleChanged: if (visible) source = desktop.resource("pages/RateTheAppPage.html")

            Card { anchors { fill: parent; margins: -padding } z: -1 }
        }
        RateTheAppControl { Markup.connection: 9; anchors.fill: parent; visible: false }
        BetaUserControl { Markup.connection: 11; anchors.fill: parent; visible: false }
        MakeAppDefaultControl { Markup.connection: 5; anchors.fill: parent; visible: false }
        FlipViewControl { Markup.connection: 6; anchors.fill: parent; visible: false }
        SignInPageControl { Markup.connection: 22; anchors.fill: parent; visible: false }
    }
}
