import QtQuick
import Kiravo

// A line of text that floats over the picture, behind a turning ring while `busy`.
Rectangle {
    id: chip

    property alias text: label.text
    property bool busy: false

    width: row.width + (text === "" ? 2 * Theme.grid : 4 * Theme.grid)
    height: 36
    radius: height / 2
    color: Theme.chip
    border.color: Theme.divider

    Row {
        id: row
        anchors.centerIn: parent
        spacing: 10

        ProgressRing { width: 20; height: 20; visible: chip.busy; running: visible }
        TextBlock { id: label; anchors.verticalCenter: parent.verticalCenter; visible: text !== "" }
    }
}
