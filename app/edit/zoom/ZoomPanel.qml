import QtQuick
import QtQuick.Templates as T
import Kiravo

T.Pane {
    id: panel
    required property EditPageViewModel viewModel

    property ZoomViewer viewer

    Markup.connection: EditConnection.ZoomPanel
    width: 296
    height: content.height + topPadding + bottomPadding
    padding: 12
    hoverEnabled: true

    background: Rectangle {
        radius: Theme.radius + 4
        color: Theme.raised
        border.color: Theme.outline
    }

    Column {
        id: content
        width: panel.availableWidth
        spacing: Theme.grid

        Row {
            Slider {
                Markup.connection: EditConnection.ZoomSlider
                objectName: "zoomSlider"
                width: content.width - factor.width
                to: (panel.viewer.maximumZoom - 1) * 10000
                stepSize: 1000
                value: panel.viewModel.Picture.CurrentZoomValue

                Accessible.name: Strings.ZOOM
            }
            TextBlock {
                id: factor
                anchors.verticalCenter: parent.verticalCenter
                width: 48
                text: Math.round(panel.viewer.zoomFactor * 100) + "%"
                color: Theme.accent
                horizontalAlignment: Text.AlignRight
            }
        }
        Row {
            spacing: 3

            Repeater {
                model: [Strings.ZoomFitText, "125%", "150%", "175%", "200%"]

                Button {
                    required property int index
                    required property string modelData

                    Markup.connection: EditConnection.ZoomFactor
                    width: 52
                    height: 28
                    horizontalPadding: 0
                    flat: true
                    tag: index
                    text: modelData
                }
            }
        }
    }
}
