import QtQuick
import Kiravo
import "../crop"
import "../hints"
import "../radial_blur"
import "../retouch"
import "../save"
import "../zoom"

// The picture's holder, with everything that is drawn over the picture.
Item {
    id: area
    required property EditPageViewModel viewModel
    required property SavePrompts saving

    // Work that ends at once shows no ring.
    property bool longBusy: false

    // A press on the picture while a tool is open uses the tool, as a press on its panel does: the keyboard comes here,
    // and the arrows stay while that tool is open rather than step to another photo. A tool opened afterwards has not
    // been used yet.
    readonly property int openTool: area.viewModel.OpenTool
    property int pressedTool: EditTool.None

    onOpenToolChanged: pressedTool = EditTool.None

    Keys.onPressed: event => {
        const arrows = [Qt.Key_Left, Qt.Key_Right, Qt.Key_Up, Qt.Key_Down]
        if (area.openTool !== EditTool.None && area.openTool === area.pressedTool && arrows.includes(event.key))
            event.accepted = true
    }

    Connections {
        target: area.viewModel.Zoom
        function onZoomRequested(factor: real) {
            viewer.zoomTo(factor)
        }
    }

    ZoomViewer {
        id: viewer
        objectName: "zoomViewer"
        anchors.fill: parent
        zoomEnabled: area.viewModel.Picture.IsImageZoomEnabled
        onZoomFactorChanged: area.viewModel.Zoom.FollowViewer(viewer.zoomFactor)

        // From here on, elements are in the holder's coordinates and follow the zoom.
        MouseArea {
            signal tapped()

            Markup.connection: EditConnection.PictureGrid
            anchors.fill: parent
            enabled: area.viewModel.OpenTool !== EditTool.Crop && area.viewModel.OpenTool !== EditTool.RedEye
                     && area.viewModel.OpenTool !== EditTool.Heal
            onClicked: tapped()
        }
        BitmapView {
            id: picture
            objectName: "picture"
            x: (parent.width - width) / 2
            y: (parent.height - height) / 2
            width: area.viewModel.Picture.EditImageWidth
            height: area.viewModel.Picture.EditImageHeight
            visible: !isEmpty
            bitmap: area.viewModel.Picture.EditImageBitmap // qmllint disable type
            transform: [
                Scale {
                    origin { x: area.viewModel.Picture.CenterX; y: area.viewModel.Picture.CenterY }
                    xScale: area.viewModel.Picture.ScaleX
                    yScale: area.viewModel.Picture.ScaleY
                },
                Rotation {
                    origin { x: area.viewModel.Picture.CenterX; y: area.viewModel.Picture.CenterY }
                    angle: area.viewModel.Picture.Rotation
                },
                Translate { x: area.viewModel.Picture.TranslateX; y: area.viewModel.Picture.TranslateY }
            ]

            Accessible.role: Accessible.Graphic
            Accessible.name: area.viewModel.ImageName

            RetouchOverlay {
                viewModel: area.viewModel
                anchors.fill: parent
                magnification: viewer.zoomFactor * area.viewModel.Picture.ScaleY
                onBrushDiameterChanged: middleOfView = mapFromItem(area, area.width / 2, area.height / 2)
            }
        }
        PictureGestures { viewModel: area.viewModel; anchors.fill: parent; visible: area.viewModel.Picture.IsImageZoomEnabled }
        RadialBlurOverlay { viewModel: area.viewModel; anchors.fill: parent }
        CropOverlay { id: cropOverlay; viewModel: area.viewModel; anchors.fill: parent }
    }

    TextBlock {
        anchors.centerIn: parent
        visible: area.viewModel.Status.IsCleanupDoneCompleted
        text: Strings.CoreErrorTitle
        color: Theme.textMuted
    }
    HoverHandler { id: pointer }
    NeighbourButtons { viewModel: area.viewModel; saving: area.saving; anchors.fill: parent; visible: area.viewModel.OpenTool !== EditTool.Crop; pointerIsNear: pointer.hovered }
    Hints {
        notices: area.viewModel.Hints
        // Over the crop box they keep clear of its edges and of the handles, which reach beyond them: inside the box
        // below its top handles, wrapped to fit between the side handles, else below the box. The crop tool shows the
        // picture unzoomed, so the box is in this item's coordinates.
        readonly property rect box: area.viewModel.OpenTool === EditTool.Crop ? area.viewModel.Crop.InternalBox
                                                                                 : Qt.rect(0, 0, 0, 0)
        readonly property real clearance: cropOverlay.handleReach + Theme.grid
        readonly property bool fitsInBox: box.height >= 2 * clearance + noticeSize.height
                                          && box.width >= 2 * clearance + noticeSize.width

        widest: box.width > 0 ? Math.max(box.width - 2 * clearance, 10 * Theme.grid) : Infinity
        readonly property bool fitsBelowBox: box.y + box.height + clearance + noticeSize.height <= area.height

        x: box.width > 0 && fitsInBox ? box.x : 0
        width: box.width > 0 && fitsInBox ? box.width : parent.width
        // Elsewhere below the tooltips of the bar above, and below whatever else is up there.
        y: box.width > 0 && (fitsInBox || !fitsBelowBox) ? box.y + clearance
           : box.width > 0 ? box.y + box.height + clearance
           : area.viewModel.History.ViewOriginalEnabled || area.viewModel.Picture.ZoomSliderPanelVisible ? 12 * Theme.grid
           : 5 * Theme.grid
    }

    StatusChip {
        anchors { horizontalCenter: parent.horizontalCenter; top: parent.top; topMargin: 5 * Theme.grid }
        visible: area.viewModel.History.ViewOriginalEnabled
        text: Strings.OriginalText
    }
    StatusChip {
        anchors { horizontalCenter: parent.horizontalCenter; bottom: parent.bottom; bottomMargin: 5 * Theme.grid }
        visible: busy || text !== ""
        busy: area.viewModel.Status.ImageActivityInProgress && (area.longBusy || text !== "")
        text: area.viewModel.Status.ImageActivityStatusTextVisibility ? area.viewModel.Status.ImageActivityStatusText : ""
    }
    ZoomPanel {
        viewModel: area.viewModel
        anchors { horizontalCenter: parent.horizontalCenter; top: parent.top; topMargin: Theme.grid }
        visible: area.viewModel.Picture.ZoomSliderPanelVisible
        viewer: viewer
    }

    Timer {
        interval: 300
        repeat: true
        running: area.viewModel.Status.ImageActivityInProgress
        onRunningChanged: area.longBusy = false
        onTriggered: area.longBusy = true
    }

    // Over everything of the picture, it sees each press first and passes it on.
    MouseArea {
        anchors.fill: parent
        z: 1
        acceptedButtons: Qt.AllButtons
        onPressed: mouse => {
            area.pressedTool = area.openTool
            area.forceActiveFocus(Qt.MouseFocusReason)
            mouse.accepted = false
        }
    }
}
