import QtQuick
import Kiravo

ToolPanel {
    id: panel
    required property CropTool tool

    component TurnButton: IconButton {
        width: parent.width / 4
        height: 40
    }

    title: Strings.CropToolText
    toolId: EditTool.Crop
    iconName: "crop"
    description: Strings.CropToolDescription

    actions: Button { flat: true; text: Strings.ResetText; onClicked: panel.tool.Reset() }
    foot: [
        LabelledSlider {
            label: Strings.StraightenSliderText
            valueText: (panel.tool.StraightenValue > 0 ? "+" : "") + panel.tool.StraightenValue.toFixed(1) + "°"

            CustomSlider {
                objectName: "straightenSlider"
                width: parent.width
                from: -panel.tool.StraightenMaximum
                to: panel.tool.StraightenMaximum
                // Naming the ends has the value set again after they have changed.
                value: Math.max(from, Math.min(to, panel.tool.StraightenValue))
                stepSize: 0.1

                Accessible.name: Strings.StraightenSliderText
                onManipulationStarted: panel.tool.StraightenStarted()
                onMoved: panel.tool.Straighten(value)
                onManipulationCompleted: panel.tool.StraightenCompleted()
            }
        },
        ToolExitButtons {
            onCancelled: panel.tool.Cancel()
            onCommitted: panel.tool.Commit()
        }
    ]

    Row {
        id: turns
        anchors { left: parent.left; right: parent.right; top: parent.top; margins: Theme.grid }

        TurnButton { text: Strings.ROTATE_LEFT; iconName: "rotate_left"; onClicked: panel.tool.Rotate(false) }
        TurnButton { text: Strings.ROTATE_RIGHT; iconName: "rotate_right"; onClicked: panel.tool.Rotate(true) }
        TurnButton { text: Strings.FLIP_HORIZONTAL; iconName: "flip"; onClicked: panel.tool.Flip(false) }
        TurnButton {
            text: Strings.FLIP_VERTICAL
            iconName: "flip"
            contentItem.rotation: 90
            onClicked: panel.tool.Flip(true)
        }
    }
    Divider {
        id: rule
        anchors { top: turns.bottom; topMargin: Theme.grid }
        width: parent.width
    }
    TextBlock {
        id: heading
        anchors { left: parent.left; leftMargin: 2 * Theme.grid; top: rule.bottom }
        height: 39
        text: Strings.ASPECT_RATIO
        font.weight: Font.DemiBold
        verticalAlignment: Text.AlignVCenter
    }
    TextBlock {
        anchors { right: parent.right; rightMargin: 2 * Theme.grid; verticalCenter: heading.verticalCenter }
        text: panel.tool.CropConstraintText
        color: Theme.accent
    }
    ScrollViewer {
        id: scroller

        function reveal(item) {
            contentY = Math.max(Math.min(contentY, item.y), Math.min(item.y + item.height, contentHeight) - height)
        }

        anchors { left: parent.left; right: parent.right; top: heading.bottom; bottom: parent.bottom }

        Grid {
            x: Theme.grid
            columns: 3
            rowSpacing: 2
            bottomPadding: Theme.grid

            Repeater {
                model: panel.tool.AspectRatioList

                AspectRatioButton {
                    required property var modelData
                    readonly property bool isOriginal: modelData.index === 1
                    readonly property bool wanted: visible && (selected || visualFocus)

                    width: Math.floor((scroller.width - 2 * Theme.grid) / 3) // qmllint disable unqualified
                    text: modelData.AspectRatioName
                    ratio: isOriginal ? panel.tool.PictureRatio : modelData.Ratio // qmllint disable unqualified
                    selected: modelData.index === panel.tool.SelectedConstraintIndex
                    onWantedChanged: if (wanted) scroller.reveal(this)
                    onClicked: panel.tool.SelectAspectRatio(modelData.index) // qmllint disable unqualified
                }
            }
        }
    }
}
