import QtQuick
import Kiravo

Rectangle {
    id: bar
    required property EditPageViewModel viewModel
    required property SavePrompts saving
    required property ShareCommands sharing
    required property bool offersFacebookShare

    // The commands that act on the picture stand over its middle.
    property real pictureCentre

    height: Theme.barHeight
    color: Theme.panel

    IconButton {
        id: back
        x: visible ? 6 : -width
        anchors.verticalCenter: parent.verticalCenter
        visible: AppWindow.backButtonVisible
        text: Strings.BackText
        iconName: "arrow_back"
        onClicked: AppWindow.requestBack()
    }
    TextBlock {
        anchors { left: back.right; right: commands.left; margins: 18; verticalCenter: parent.verticalCenter }
        text: bar.viewModel.ImageName
        font.weight: Font.Medium
        elide: Text.ElideMiddle
    }

    Row {
        id: commands
        enabled: bar.viewModel.Status.IsMainControlEnabled
        x: Math.round(Math.min(bar.pictureCentre - width / 2, exits.x - width - 3 * Theme.grid))
        anchors.verticalCenter: parent.verticalCenter
        spacing: Theme.grid

        IconButton {
            text: Strings.Undo
            iconName: "undo"
            enabled: bar.viewModel.History.UndoEnabled
            onClicked: bar.viewModel.Bar.Undo()
        }
        IconButton {
            text: Strings.Redo
            iconName: "redo"
            enabled: bar.viewModel.History.RedoEnabled
            onClicked: bar.viewModel.Bar.Redo()
        }
        Item { width: 12; height: 1 }
        StateButton {
            text: Strings.AutoFix
            iconName: "auto_fix_high"
            active: bar.viewModel.History.AutoFixApplied
            onClicked: bar.viewModel.Bar.AutoFix()
        }
        StateButton {
            text: Strings.Compare
            iconName: "compare"
            active: bar.viewModel.History.ViewOriginalEnabled
            onClicked: bar.viewModel.Bar.Compare()
        }
        StateButton {
            text: Strings.ZOOM
            iconName: "zoom_in"
            enabled: bar.viewModel.Picture.IsImageZoomEnabled
            active: bar.viewModel.Picture.ZoomSliderPanelVisible
            onClicked: bar.viewModel.Zoom.TogglePanel()
        }
    }

    Row {
        id: exits
        enabled: bar.viewModel.Status.IsMainControlEnabled
        anchors { right: parent.right; rightMargin: 12; verticalCenter: parent.verticalCenter }
        spacing: Theme.grid

        IconButton {
            Markup.connection: EditConnection.WebEditor
            visible: Desktop.isConfigured("webEditorAddress")
            text: Strings.WebEditorButtonText
            iconName: "open_in_new"
        }
        IconButton { text: Strings.Print; iconName: "print"; onClicked: bar.sharing.Print() }
        IconButton { text: Strings.Share; iconName: "share"; onClicked: bar.sharing.Share() }
        IconButton {
            visible: bar.offersFacebookShare
            text: Strings.ShareOnFacebookText
            iconName: "thumb_up"
            onClicked: bar.sharing.ShareOnFacebook()
        }
        Button {
            anchors.verticalCenter: parent.verticalCenter
            text: Strings.Save
            highlighted: true
            onClicked: bar.saving.Save()
        }
    }

    Rectangle {
        anchors { left: parent.left; right: parent.right; bottom: parent.bottom }
        height: 1
        color: Theme.canvas
    }
}
