import QtQuick
import Kiravo

Item {
    implicitHeight: page.implicitHeight

    Paragraph {
        id: page
        Markup.connection: 2
        width: parent.width
        textFormat: Text.RichText

        HoverHandler { cursorShape: page.hoveredLink ? Qt.PointingHandCursor : Qt.ArrowCursor }
    }
}
