import QtQuick
import Kiravo

ToolPanel {
    id: panel
    required property AdjustTool tool

    title: Strings.AdjustToolText
    toolId: EditTool.Adjust
    iconName: "tune"
    description: Strings.AdjustToolDescription
    footVisible: panel.tool.Lists.AdjustSlidersShown && adjustments.showsChosen

    foot: [
        LabelledSlider {
            label: firstSlider.model.Label

            StateSlider {
                id: firstSlider
                objectName: "firstSlider"
                model: panel.tool.Lists.FirstSlider
                onMoved: panel.tool.MoveFirstSlider(value)
            }
        },
        LabelledSlider {
            visible: panel.tool.Lists.AdjustmentsSecondSliderEnabled
            label: secondSlider.model.Label

            StateSlider {
                id: secondSlider
                objectName: "secondSlider"
                model: panel.tool.Lists.SecondSlider
                onMoved: panel.tool.MoveSecondSlider(value)
            }
        },
        ToggleSwitch {
            width: parent.width
            visible: panel.tool.RadialBlur.ControlShown
            text: Strings.RadialBlurInvertText
            checked: panel.tool.RadialBlur.RadialBlurInvertEnabled
            onClicked: panel.tool.RadialBlur.ToggleInvert()
            onToggled: checked = Qt.binding(() => panel.tool.RadialBlur.RadialBlurInvertEnabled)
        }
    ]

    Accordion { id: adjustments; list: panel.tool.Lists.Adjustments }
}
