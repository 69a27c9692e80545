import QtQuick
import Kiravo
import "bar"
import "panel"
import "picture"

Rectangle {
    id: page

    // Of the rail and the panel together; the view model reserves the same.
    readonly property int sideWidth: 298

    color: Theme.canvas

    Item {
        Markup.connection: 19
        anchors.fill: parent
        enabled: !overlays.coversPage

        TopBar {
            id: topBar
            z: 1
            anchors { left: parent.left; right: parent.right; top: parent.top }
            pictureCentre: pictureArea.x + pictureArea.width / 2
        }
        ToolRail {
            id: rail
            anchors { left: parent.left; top: topBar.bottom; bottom: parent.bottom }
        }
        ToolPanelHost {
            anchors { left: rail.right; right: pictureArea.left; top: topBar.bottom; bottom: parent.bottom }
            tools: rail.tools
        }
        PictureArea {
            id: pictureArea
            anchors { fill: parent; leftMargin: page.sideWidth; topMargin: topBar.height }
        }
    }

    Item {
        id: overlays

        readonly property bool coversPage: visibleChildren.length > 0

        Markup.connection: 21
        anchors.fill: parent

        SignInPageControl { Markup.connection: 20; anchors.fill: parent; visible: false }
        AboutAppPage { Markup.connection: 22; anchors.fill: parent; visible: false }
        Preferences { Markup.connection: 23; anchors.fill: parent; visible: false }
        BetaUserControl { Markup.connection: 25; anchors.fill: parent; visible: false }
        DownloadKvoControl {
            Markup.connection: 26
            anchors.fill: parent
            visible: false
            iconSource: desktop.resource("pictures/kiravo.svg")
        }
        FBDialog { Markup.connection: 27; anchors.fill: parent; visible: false }
    }
}
