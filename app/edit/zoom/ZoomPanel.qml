import QtQuick
import QtQuick.Templates as T
import Kiravo

T.Pane {
    id: panel
    required property EditPageViewModel viewModel

    property ZoomViewer viewer

    width: 296
    height: content.height + topPadding + bottomPadding
    padding: 12
    hoverEnabled: true
    onHoveredChanged: panel.viewModel.Zoom.HoverPanel(panel.hovered)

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
                id: slider
                objectName: "zoomSlider"
                width: content.width - factor.width
                to: (panel.viewer.maximumZoom - 1) * 10000
                stepSize: 1000
                value: panel.viewModel.Picture.CurrentZoomValue

                Accessible.name: Strings.ZOOM
                onMoved: panel.viewModel.Zoom.Slide(slider.value)
                onManipulationCompleted: panel.viewModel.Zoom.SlideEnded()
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
                    id: factorButton
                    required property int index
                    required property string modelData

                    width: 52
                    height: 28
                    horizontalPadding: 0
                    flat: true
                    text: modelData
                    onClicked: panel.viewModel.Zoom.ChooseFactor(factorButton.index) // qmllint disable unqualified
                }
            }
        }
    }
}
