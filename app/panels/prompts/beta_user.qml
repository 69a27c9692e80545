import QtQuick
import QtQuick.Layouts
import Kiravo

Overlay {
    onDismissed: page.ScriptNotify("Cancel")

    Keys.onReturnPressed: page.ScriptNotify("Yes")

    Card {
        anchors.centerIn: parent

        WebView { id: page; Markup.connection: BetaUserConnection.Page; objectName: "betaInvitation"; Layout.fillWidth: true }
    }
}
