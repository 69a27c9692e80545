import QtQuick
import Kiravo

// Steps to the pictures beside this one in its folder. The buttons show while the pointer is over the picture's area.
Item {
    id: buttons
    required property EditPageViewModel viewModel
    required property SavePrompts saving
    property bool pointerIsNear

    component StepButton: IconButton {
        property bool pointerIsNear

        anchors.verticalCenter: parent.verticalCenter
        anchors.margins: 12
        implicitWidth: 40
        implicitHeight: 40
        radius: 20
        iconSize: 26
        fill: down ? Theme.stepButtonPressed : hovered ? Theme.stepButtonHover : Theme.stepButton
        opacity: pointerIsNear || hovered || visualFocus ? 1 : 0

        Behavior on opacity { NumberAnimation { duration: Theme.gentle } }
    }

    StepButton {
        pointerIsNear: buttons.pointerIsNear
        anchors.left: parent.left
        visible: buttons.viewModel.HasPreviousImage
        text: Strings.PreviousPhoto
        iconName: "chevron_left"
        onClicked: buttons.saving.Previous()
    }
    StepButton {
        pointerIsNear: buttons.pointerIsNear
        anchors.right: parent.right
        visible: buttons.viewModel.HasNextImage
        text: Strings.NextPhoto
        iconName: "chevron_right"
        onClicked: buttons.saving.Next()
    }
}
