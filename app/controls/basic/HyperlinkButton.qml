import QtQuick
import Kiravo

// Opens its address in the browser; hidden while it has none.
ButtonBase {
    id: button

    property string navigateUri

    visible: navigateUri !== ""
    implicitHeight: implicitContentHeight + 4
    fill: "transparent"
    onClicked: Desktop.launch(navigateUri)

    Accessible.role: Accessible.Link

    contentItem: TextBlock {
        text: button.text
        color: button.down ? Theme.accent : Theme.accentHover
        font.underline: button.hovered
        verticalAlignment: Text.AlignVCenter
    }
    HoverHandler { cursorShape: Qt.PointingHandCursor }
}
