import QtQuick
import QtQuick.Layouts
import QtQuick.Templates as T
import QtWebEngine
import Kiravo

Item {
    T.Popup {
        id: dialog

        Markup.connection: UserInfoConnection.Popup
        parent: T.Overlay.overlay
        x: Math.round((AppWindow.width - width) / 2)
        y: Math.round((AppWindow.height - height) / 2)
        width: Math.min(600, AppWindow.width - 4 * Theme.grid)
        height: Math.min(720, AppWindow.height - 4 * Theme.grid)
        padding: 2 * Theme.grid
        modal: true
        focus: true
        closePolicy: T.Popup.NoAutoClose

        T.Overlay.modal: Rectangle { color: Theme.scrim }
        enter: Transition { NumberAnimation { property: "opacity"; from: 0; to: 1; duration: Theme.quick } }

        background: Rectangle {
            radius: Theme.cardRadius
            color: Theme.panel
            border.color: Theme.divider
        }

        contentItem: ColumnLayout {
            spacing: 2 * Theme.grid
            Keys.onEscapePressed: cancelButton.clicked()
            Accessible.role: Accessible.Dialog
            Accessible.name: Strings.SETTINGS_SIGN_IN

            Rectangle {
                Layout.fillWidth: true
                Layout.fillHeight: true
                radius: Theme.cardRadius
                color: Theme.webPage
                clip: true

                WebEngineView {
                    Markup.connection: UserInfoConnection.Page
                    objectName: "servicePage"
                    anchors.fill: parent
                    anchors.margins: 1
                    // Nothing of the sign-in is kept on disk.
                    profile: WebEngineProfile { offTheRecord: true }
                    settings.javascriptCanOpenWindows: false
                }
            }
            Button {
                id: cancelButton
                Markup.connection: UserInfoConnection.Cancel
                Layout.alignment: Qt.AlignRight
                text: Strings.Cancel
            }
        }
    }
}
