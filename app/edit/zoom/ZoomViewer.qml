import QtQuick

// Magnifies its children, which are laid out in the viewer's own size. The wheel zooms at the pointer; a drag pans.
Flickable {
    id: viewer

    default property alias content: stage.data
    readonly property real maximumZoom: 4
    // The factor of one notch of the wheel or one key press.
    readonly property real step: 1.2
    property real zoomFactor: 1
    // Switching it off also goes back to the fitted picture.
    property bool zoomEnabled: true

    // Keeps in place what is at a point of the viewer.
    function zoomAt(factor: real, x: real, y: real) {
        const bounded = Math.max(1, Math.min(maximumZoom, factor))
        const left = (contentX + x) * bounded / zoomFactor - x
        const top = (contentY + y) * bounded / zoomFactor - y
        cancelFlick()
        zoomFactor = bounded
        contentX = Math.max(0, Math.min(left, contentWidth - width))
        contentY = Math.max(0, Math.min(top, contentHeight - height))
    }

    function zoomTo(factor: real) {
        zoomAt(factor, width / 2, height / 2)
    }

    // The picture is laid out anew in the viewer's size, so a resized view keeps what was in its middle there, in
    // place of its offsets, which would show another part of the picture or the canvas beside it.
    property real laidOutWidth: 0
    property real laidOutHeight: 0
    function keepMiddle() {
        const oldWidth = laidOutWidth
        const oldHeight = laidOutHeight
        laidOutWidth = width
        laidOutHeight = height
        if (oldWidth <= 0 || oldHeight <= 0 || zoomFactor === 1)
            return
        cancelFlick()
        const left = (contentX + oldWidth / 2) * width / oldWidth - width / 2
        const top = (contentY + oldHeight / 2) * height / oldHeight - height / 2
        contentX = Math.max(0, Math.min(left, width * zoomFactor - width))
        contentY = Math.max(0, Math.min(top, height * zoomFactor - height))
    }
    onWidthChanged: keepMiddle()
    onHeightChanged: keepMiddle()

    contentWidth: width * zoomFactor
    contentHeight: height * zoomFactor
    interactive: zoomFactor > 1
    boundsBehavior: Flickable.StopAtBounds
    clip: true
    onZoomEnabledChanged: if (!zoomEnabled) zoomTo(1)

    flickableData: [
        Item {
            id: stage
            width: viewer.width
            height: viewer.height
            scale: viewer.zoomFactor
            transformOrigin: Item.TopLeft
        },
        MouseArea {
            width: viewer.contentWidth
            height: viewer.contentHeight
            acceptedButtons: Qt.NoButton
            cursorShape: undefined
            onWheel: wheel => {
                const factor = viewer.zoomFactor * viewer.step ** (wheel.angleDelta.y / 120)
                if (viewer.zoomEnabled)
                    viewer.zoomAt(factor, wheel.x - viewer.contentX, wheel.y - viewer.contentY)
            }
        },
        Shortcut {
            sequences: [StandardKey.ZoomIn, "Ctrl+="] // qmllint disable unqualified
            enabled: viewer.enabled && viewer.zoomEnabled
            onActivated: viewer.zoomTo(viewer.zoomFactor * viewer.step)
        },
        Shortcut {
            sequences: [StandardKey.ZoomOut] // qmllint disable unqualified
            enabled: viewer.enabled && viewer.zoomEnabled
            onActivated: viewer.zoomTo(viewer.zoomFactor / viewer.step)
        }
    ]
}
