import QtQuick
import QtQuick.Templates as T
import Kiravo

// Scrolls its one child when the child's implicit size does not fit. The child's parent is at least as large as the
// view, so the child may fill it or centre itself in it.
Flickable {
    id: view

    default property Item content
    property bool scrollingAllowed: true
    // The room kept free around the child.
    property real contentMargin: 0

    contentWidth: scrollingAllowed && content ? Math.max(width, content.implicitWidth + 2 * contentMargin) : width
    contentHeight: scrollingAllowed && content ? Math.max(height, content.implicitHeight + 2 * contentMargin) : height
    interactive: contentWidth > width || contentHeight > height
    boundsBehavior: Flickable.StopAtBounds
    clip: true
    onContentChanged: content.parent = contentItem

    T.ScrollBar.vertical: ScrollBar {}
    T.ScrollBar.horizontal: ScrollBar {}
}
