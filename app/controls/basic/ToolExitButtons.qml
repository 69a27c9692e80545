import QtQuick
import Kiravo

// Closes a tool, without or with what was done in it. The ids are those of the page's connection table.
Row {
    id: row

    property int cancelConnection
    property int commitConnection

    signal cancelled()
    signal committed()

    width: parent.width
    spacing: Theme.grid

    Button {
        Markup.connection: row.cancelConnection
        width: (row.width - row.spacing) / 2
        text: Strings.Cancel
        onClicked: row.cancelled()
    }
    Button {
        Markup.connection: row.commitConnection
        width: (row.width - row.spacing) / 2
        text: Strings.DoneText
        highlighted: true
        onClicked: row.committed()
    }
}
