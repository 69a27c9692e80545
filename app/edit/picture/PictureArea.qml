import QtQuick
import Kiravo
import "../crop"
import "../hints"
import "../radial"
import "../retouch"
import "../save"
import "../zoom"

// The picture's holder, with everything that is drawn over the picture.
Item {
    id: area

    // Work that ends at once shows no ring.
    property bool longBusy: false

    ZoomViewer {
        id: viewer
        Markup.connection: EditConnection.Viewer
        anchors.fill: parent
        zoomEnabled: viewModel.IsImageZoomEnabled

        // From here on, elements are in the holder's coordinates and follow the zoom.
        MouseArea {
            signal tapped()

            Markup.connection: EditConnection.PictureGrid
            anchors.fill: parent
            enabled: !viewModel.CropPanelVisible && !viewModel.RedEyePanelVisible
                     && !viewModel.BlemishRemovalPanelVisible
            onClicked: tapped()
        }
        BitmapView {
            id: picture
            objectName: "picture"
            x: (parent.width - width) / 2
            y: (parent.height - height) / 2
            width: viewModel.EditImageWidth
            height: viewModel.EditImageHeight
            visible: !isEmpty
            bitmap: viewModel.EditImageBitmap
            transform: [
                Scale {
                    origin { x: viewModel.CenterX; y: viewModel.CenterY }
                    xScale: viewModel.ScaleX
                    yScale: viewModel.ScaleY
                },
                Rotation {
                    origin { x: viewModel.CenterX; y: viewModel.CenterY }
                    angle: viewModel.Rotation
                },
                Translate { x: viewModel.TranslateX; y: viewModel.TranslateY }
            ]

            Accessible.role: Accessible.Graphic
            Accessible.name: viewModel.ImageName

            RetouchOverlay {
                anchors.fill: parent
                magnification: viewer.zoomFactor * viewModel.ScaleY
                onBrushDiameterChanged: middleOfView = mapFromItem(area, area.width / 2, area.height / 2)
            }
        }
        PictureGestures { anchors.fill: parent; visible: viewModel.IsImageZoomEnabled }
        RadialOverlay { anchors.fill: parent }
        CropOverlay { anchors.fill: parent }
    }

    TextBlock {
        anchors.centerIn: parent
        visible: viewModel.IsCleanupDoneCompleted
        text: Strings.CoreErrorTitle
        color: Theme.textMuted
    }
    HoverHandler { id: pointer }
    NeighbourButtons { anchors.fill: parent; visible: !viewModel.CropBoxVisible; pointerIsNear: pointer.hovered }
    Hints {
        // Below the tooltips of the bar above, and below whatever else is up there.
        y: viewModel.ViewOriginalEnabled || viewModel.ZoomSliderPanelVisible ? 12 * Theme.grid : 5 * Theme.grid
        width: parent.width
    }

    StatusChip {
        anchors { horizontalCenter: parent.horizontalCenter; top: parent.top; topMargin: 5 * Theme.grid }
        visible: viewModel.ViewOriginalEnabled
        text: Strings.OriginalText
    }
    StatusChip {
        anchors { horizontalCenter: parent.horizontalCenter; bottom: parent.bottom; bottomMargin: 5 * Theme.grid }
        visible: busy || text !== ""
        busy: viewModel.ImageActivityInProgress && (area.longBusy || text !== "")
        text: viewModel.ImageActivityStatusTextVisibility ? viewModel.ImageActivityStatusText : ""
    }
    ZoomPanel {
        anchors { horizontalCenter: parent.horizontalCenter; top: parent.top; topMargin: Theme.grid }
        visible: viewModel.ZoomSliderPanelVisible
        viewer: viewer
    }

    Timer {
        interval: 300
        repeat: true
        running: viewModel.ImageActivityInProgress
        onRunningChanged: area.longBusy = false
        onTriggered: area.longBusy = true
    }
}
