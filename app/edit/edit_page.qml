import QtQuick
import Kiravo
import "bar"
import "panel"
import "picture"

Rectangle {
    id: page
    required property EditPage owner
    readonly property EditPageViewModel viewModel: page.owner.viewModel

    readonly property int sideWidth: page.owner.sideWidth

    color: Theme.canvas

    Item {
        anchors.fill: parent
        enabled: !overlays.coversPage

        TopBar {
            id: topBar
            viewModel: page.viewModel
            saving: page.owner.saving
            sharing: page.owner.sharing
            offersFacebookShare: page.owner.sharing.OffersFacebookShare
            z: 1
            anchors { left: parent.left; right: parent.right; top: parent.top }
            pictureCentre: pictureArea.x + pictureArea.width / 2
        }
        ToolRail {
            id: rail
            viewModel: page.viewModel
            showsToolCaptions: page.owner.showsToolCaptions
            anchors { left: parent.left; top: topBar.bottom; bottom: parent.bottom }
            panels: panelHost.panels // qmllint disable type
        }
        ToolPanelHost {
            id: panelHost
            viewModel: page.viewModel
            anchors { left: rail.right; right: pictureArea.left; top: topBar.bottom; bottom: parent.bottom }
        }
        PictureArea {
            id: pictureArea
            viewModel: page.viewModel
            saving: page.owner.saving
            anchors { fill: parent; leftMargin: page.sideWidth; topMargin: topBar.height }
        }
    }

    Item {
        id: overlays

        readonly property bool coversPage: visibleChildren.length > 0

        anchors.fill: parent
        onCoversPageChanged: page.viewModel.Status.PageCovered = overlays.coversPage

        SignInPageControl { Markup.connection: EditConnection.SignInPrompt; anchors.fill: parent; visible: false }
        AboutAppPage { Markup.connection: EditConnection.AboutPanel; anchors.fill: parent; visible: false }
        Preferences { Markup.connection: EditConnection.PreferencesPanel; anchors.fill: parent; visible: false }
        BetaUserControl { Markup.connection: EditConnection.BetaOverlay; anchors.fill: parent; visible: false }
        DownloadKvoControl {
            Markup.connection: EditConnection.DownloadBanner
            anchors.fill: parent
            visible: false
            iconSource: Desktop.resource("pictures/kiravo.svg")
        }
        FBDialog { Markup.connection: EditConnection.FacebookDialog; anchors.fill: parent; visible: false }
    }
}
