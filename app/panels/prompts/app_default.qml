import QtQuick
import QtQuick.Layouts
import Kiravo

Overlay {
    onDismissed: closeButton.clicked()

    ScrollViewer {
        anchors.fill: parent

        PromptCard {
            readonly property string arrow: " " + Strings.MakeAppDefaultIAMArrowCharacter + " "

            heading: Strings.MakeAppDefaultIAMHeadingText
            text: Strings.MakeAppDefaultIAMGoToText + " " + Strings.MakeAppDefaultIAMSettingsText + arrow
                  + Strings.MakeAppDefaultIAMPhotoViewerText + arrow + Strings.MakeAppDefaultIAMPhotosText + "\n"
                  + Strings.MakeAppDefaultIAMChooseText + " " + Strings.MakeAppDefaultIAMKiravoText
            corner: CloseButton { id: closeButton; Markup.connection: MakeAppDefaultConnection.Cancel }

            Button {
                Markup.connection: MakeAppDefaultConnection.Submit
                Layout.fillWidth: true
                Layout.preferredHeight: 40
                Layout.topMargin: Theme.grid
                text: Strings.MakeAppDefaultIAMSubmitButtonText
                highlighted: true
            }
        }
    }
}
