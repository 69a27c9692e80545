import QtQuick
import QtQuick.Templates as T
import Kiravo

T.TextField {
    id: field

    implicitWidth: 240
    implicitHeight: 36
    leftPadding: 10
    rightPadding: 10
    verticalAlignment: TextInput.AlignVCenter
    color: Theme.text
    selectionColor: Theme.accent
    selectedTextColor: Theme.textOnAccent
    font.family: Theme.fontFamily
    font.pixelSize: Theme.bodySize
    selectByMouse: true
    hoverEnabled: enabled
    opacity: enabled ? 1 : Theme.disabledOpacity

    Accessible.name: placeholderText

    background: Rectangle {
        radius: Theme.radius
        color: Theme.canvas
        border.color: field.activeFocus ? Theme.accent : field.hovered ? Theme.textDisabled : Theme.track

        TextBlock {
            anchors { fill: parent; leftMargin: field.leftPadding; rightMargin: field.rightPadding }
            visible: field.length === 0 && field.preeditText === ""
            text: field.placeholderText
            color: Theme.textDisabled
            elide: Text.ElideRight
            verticalAlignment: Text.AlignVCenter
        }
    }
}
