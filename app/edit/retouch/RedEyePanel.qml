import QtQuick
import Kiravo

ToolPanel {
    id: panel
    required property RedEyeTool tool
    readonly property bool pets: panel.tool.IsPetEyeMode

    component ModeButton: Button {
        width: (parent.width - parent.spacing) / 2 // qmllint disable type
        height: 40

        Accessible.role: Accessible.RadioButton
    }

    title: Strings.RedeyeTitle
    toolId: EditTool.RedEye
    toolName: Strings.RedEyeToolText
    iconName: "remove_red_eye"
    description: Strings.RedEyeToolDescription

    foot: ToolExitButtons {
        onCancelled: panel.tool.Cancel()
        onCommitted: panel.tool.Commit()
    }

    Column {
        anchors { fill: parent; margins: 2 * Theme.grid }
        spacing: 2 * Theme.grid

        TextBlock { text: Strings.RedEyeSelectCategoryText; font.weight: Font.DemiBold }
        Row {
            width: parent.width
            spacing: Theme.grid

            ModeButton {
                text: Strings.Redeye
                iconName: "person"
                checked: !panel.pets
                onClicked: panel.tool.ChooseEyes(false)
            }
            ModeButton {
                text: Strings.Peteye
                iconName: "pets"
                checked: panel.pets
                onClicked: panel.tool.ChooseEyes(true)
            }
        }
        Advice { iconName: "ads_click"; text: panel.pets ? Strings.PetEyeInfoText : Strings.RedEyeInfoText }
        Button {
            width: parent.width
            enabled: !panel.pets
            text: Strings.RedEyeAutoFix
            iconName: "auto_fix_high"
            onClicked: panel.tool.FixEverywhere()
        }
    }
}
