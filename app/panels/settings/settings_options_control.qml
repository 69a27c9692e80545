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
            Markup.connection: 3
            width: parent.width
            visible: false
            topPadding: Theme.grid
            bottomPadding: 4
            spacing: 2

            UserDetail { Markup.connection: 11; font.weight: Font.DemiBold }
            UserDetail { Markup.connection: 12; color: Theme.textMuted; bottomPadding: Theme.grid }
            Divider { width: parent.width; color: Theme.track }
        }
        Entry { Markup.connection: 2; visible: false; iconName: "login"; text: Strings.SETTINGS_SIGN_IN }
        Entry { Markup.connection: 6; iconName: "tune"; text: Strings.SETTINGS_PREFERENCES }
        Entry {
            Markup.connection: 8
            visible: desktop.isConfigured("feedbackMailbox")
            iconName: "mail_outline"
            text: Strings.SETTINGS_FEEDBACK
        }
        Entry {
            Markup.connection: 4
            visible: desktop.isConfigured("webEditorAddress")
            iconName: "open_in_new"
            text: Strings.SETTINGS_TRY_CORVANE_MARLETTE
        }
        Entry {
            Markup.connection: 5
            visible: desktop.isConfigured("webEditorAddress")
            iconName: "open_in_new"
            text: Strings.SETTINGS_TRY_CORVANE_DUNMERE
        }
        Entry { Markup.connection: 7; iconName: "info_outline"; text: Strings.SETTINGS_ABOUT_APP }
        Column {
            Markup.connection: 9
            width: parent.width
            visible: false

            Entry { Markup.connection: 10; iconName: "logout"; text: Strings.SETTINGS_SIGN_OUT }
        }
    }
}
