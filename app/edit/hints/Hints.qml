import QtQuick
import Kiravo

// The notices that come and go by themselves at the top of the picture. None of them takes the pointer, and none
// shows behind a dialog.
Item {
    id: hints
    required property EditHints notices

    visible: !AppWindow.dialogShown
    // A new notice takes the place of the one before.
    property Item newest
    // Of the notice that is shown, or of the coach mark: for finding it a place.
    readonly property size noticeSize: Qt.size((newest ?? coachMark).width, (newest ?? coachMark).height)
    // A message wider than this is wrapped.
    property real widest: Infinity

    Connections {
        target: hints.notices
        function onCoachMarkShown(text: string) {
            coachMarkText.text = text
            coachMarkAppearance.restart()
        }
        function onNavigationHintShown() {
            navigationHintAppearance.restart()
        }
        function onNavigationErrorShown(message: string) {
            navigationErrorText.text = message
            navigationErrorAppearance.restart()
        }
    }

    // A dialog ends the notice that was up, which would only come back once the dialog had been dealt with.
    Connections {
        target: AppWindow
        function onDialogShownChanged() {
            if (AppWindow.dialogShown)
                newest = null
        }
    }

    component Notice: Rectangle {
        default property alias content: row.data

        anchors.horizontalCenter: parent.horizontalCenter
        width: row.width + 4 * Theme.grid
        height: row.height + 20
        visible: parent.newest === this && opacity > 0
        opacity: 0
        radius: Theme.radius + 2
        color: Theme.notice
        border.color: Theme.track

        Accessible.role: Accessible.AlertMessage

        Row {
            id: row
            anchors.centerIn: parent
            spacing: Theme.grid
        }
    }

    component Appearance: SequentialAnimation {
        id: appearance

        property Item notice
        // In milliseconds.
        property int stay: 4000

        ScriptAction { script: appearance.notice.parent.newest = appearance.notice }
        NumberAnimation { target: appearance.notice; property: "opacity"; to: 1; duration: Theme.gentle }
        PauseAnimation { duration: appearance.stay }
        NumberAnimation { target: appearance.notice; property: "opacity"; to: 0; duration: Theme.gentle }
    }

    component Words: TextBlock { anchors.verticalCenter: parent.verticalCenter }
    // Beside its icon: the notice's padding, the icon and the space after it.
    component Message: Words {
        width: Math.min(implicitWidth, hints.widest - 4 * Theme.grid - 18 - Theme.grid) // qmllint disable unqualified
        wrapMode: Text.WordWrap
    }

    component KeyCap: Rectangle {
        property alias iconName: arrow.name

        width: 24
        height: 22
        radius: 4
        color: Theme.hoverWash
        border.color: Theme.track

        Icon { id: arrow; anchors.centerIn: parent; size: 14 }
    }

    Notice {
        id: coachMark
        objectName: "coachMark"

        Icon { name: "lightbulb"; size: 18; color: Theme.accent }
        Message { id: coachMarkText }
    }
    Appearance {
        id: coachMarkAppearance
        notice: coachMark
        onFinished: hints.notices.CoachMarkFinished()
    }

    Notice {
        id: navigationHint

        Words { text: Strings.Image_Navigation_Heading; font.weight: Font.DemiBold; rightPadding: 4 }
        Words { text: Strings.Image_Navigation_Text1; color: Theme.textMuted }
        KeyCap { iconName: "arrow_back" }
        Words { text: Strings.Image_Navigation_Text2; color: Theme.textMuted }
        KeyCap { iconName: "arrow_forward" }
        Words { text: Strings.Image_Navigation_Text3; color: Theme.textMuted }
    }
    Appearance { id: navigationHintAppearance; notice: navigationHint }

    Notice {
        id: navigationError
        objectName: "navigationError"

        Icon { name: "info"; size: 18; color: Theme.textMuted }
        Message { id: navigationErrorText }
    }
    Appearance { id: navigationErrorAppearance; notice: navigationError; stay: 2500 }
}
