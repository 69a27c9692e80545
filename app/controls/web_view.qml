import QtQuick
import Kiravo

Item {
    implicitHeight: page.implicitHeight

    Paragraph {
        id: page
        Markup.connection: WebViewConnection.Page
        width: parent.width
        textFormat: Text.RichText

        HoverHandler { cursorShape: page.hoveredLink ? Qt.PointingHandCursor : Qt.ArrowCursor }
    }
}
