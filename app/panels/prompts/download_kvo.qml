import QtQuick
import QtQuick.Layouts
import Kiravo

Overlay {
    id: prompt
    required property DownloadKvoControl owner

    onDismissed: closeButton.clicked()

    PromptCard {
        picture: prompt.owner.iconSource
        heading: Strings.DOWNLOAD_KVO_TITLE
        text: Strings.DOWNLOAD_KVO_PLATFORMS + " " + Strings.DOWNLOAD_KVO_COMPATIBILITY + " "
              + Strings.DOWNLOAD_KVO_SCAN_CODE_PART1 + " " + Strings.DOWNLOAD_KVO_SCAN_CODE_PART2

        Button {
            id: closeButton
            Markup.connection: DownloadConnection.Close
            Layout.fillWidth: true
            Layout.preferredHeight: 40
            Layout.topMargin: Theme.grid
            text: Strings.DOWNLOAD_KVO_CLOSE
        }
    }
}
