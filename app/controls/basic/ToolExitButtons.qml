import QtQuick
import Kiravo

// Closes a tool, without or with what was done in it.
Row {
    id: row

    signal cancelled()
    signal committed()

    width: parent.width
    spacing: Theme.grid

    Button {
        width: (row.width - row.spacing) / 2
        text: Strings.Cancel
        onClicked: row.cancelled()
    }
    Button {
        width: (row.width - row.spacing) / 2
        text: Strings.DoneText
        highlighted: true
        onClicked: row.committed()
    }
}
