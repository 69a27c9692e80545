import QtQuick
import Kiravo

Item {
    implicitWidth: 248
    implicitHeight: menu.implicitHeight

    component Entry: MenuButton { width: parent.width }
    component UserDetail: TextBlock {
        width: parent.width
        leftPadding: 12
        rightPadding: 12
        elide: Text.ElideRight
    }

    Column {
        id: menu
        width: parent.width
        spacing: 2

        Column {
            Markup.connection: SettingsMenuConnection.UserPanel
            width: parent.width
            visible: false
            topPadding: Theme.grid
            bottomPadding: 4
            spacing: 2

            UserDetail { Markup.connection: SettingsMenuConnection.UserName; font.weight: Font.DemiBold }
            UserDetail { Markup.connection: SettingsMenuConnection.UserEmail; color: Theme.textMuted; bottomPadding: Theme.grid }
            Divider { width: parent.width; color: Theme.track }
        }
        Entry { Markup.connection: SettingsMenuConnection.SignIn; visible: false; iconName: "login"; text: Strings.SETTINGS_SIGN_IN }
        Entry { Markup.connection: SettingsMenuConnection.Preferences; iconName: "tune"; text: Strings.SETTINGS_PREFERENCES }
        Entry {
            Markup.connection: SettingsMenuConnection.SendFeedback
            visible: Desktop.isConfigured("feedbackMailbox")
            iconName: "mail_outline"
            text: Strings.SETTINGS_FEEDBACK
        }
        Entry {
            Markup.connection: SettingsMenuConnection.TryMarlette
            visible: Desktop.isConfigured("webEditorAddress")
            iconName: "open_in_new"
            text: Strings.SETTINGS_TRY_CORVANE_MARLETTE
        }
        Entry {
            Markup.connection: SettingsMenuConnection.TryMarletteAgain
            visible: Desktop.isConfigured("webEditorAddress")
            iconName: "open_in_new"
            text: Strings.SETTINGS_TRY_CORVANE_DUNMERE
        }
        Entry { Markup.connection: SettingsMenuConnection.AboutApp; iconName: "info_outline"; text: Strings.SETTINGS_ABOUT_APP }
        Column {
            Markup.connection: SettingsMenuConnection.SignOutPanel
            width: parent.width
            visible: false

            Entry { Markup.connection: SettingsMenuConnection.SignOut; iconName: "logout"; text: Strings.SETTINGS_SIGN_OUT }
        }
    }
}
