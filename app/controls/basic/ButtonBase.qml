import QtQuick
import QtQuick.Templates as T
import Kiravo

// What all buttons share: keyboard use, the tooltip and a background that answers the pointer.
T.Button {
    id: button

    // Tells apart the buttons that share a handler.
    property string tag
    property string toolTip
    property int toolTipEdge: Qt.BottomEdge
    property bool toolTipDismissed
    property real radius: Theme.radius
    property color fill: down ? Theme.pressedWash : hovered ? Theme.hoverWash : Theme.clear

    function press() {
        if (checkable) {
            toggle()
            toggled()
        }
        clicked()
    }

    implicitWidth: implicitContentWidth + leftPadding + rightPadding
    implicitHeight: Math.max(Theme.controlHeight, implicitContentHeight + topPadding + bottomPadding)
    // A click leaves the keyboard where it is.
    focusPolicy: Qt.TabFocus
    hoverEnabled: enabled
    opacity: enabled ? 1 : Theme.disabledOpacity
    onPressed: toolTipDismissed = true
    onHoveredChanged: toolTipDismissed = false
    onVisualFocusChanged: toolTipDismissed = false

    Keys.onReturnPressed: press()
    Keys.onEnterPressed: press()

    background: Rectangle {
        radius: button.radius
        color: button.fill

        Behavior on color { ColorAnimation { duration: Theme.quick } }
        FocusRing { visible: button.visualFocus }
    }

    Loader {
        anchors.fill: parent
        active: button.toolTip !== "" && (button.hovered || button.visualFocus) && !button.toolTipDismissed
        sourceComponent: Item {
            ToolTip {
                text: button.toolTip // qmllint disable unqualified
                edge: button.toolTipEdge // qmllint disable unqualified
                visible: true
            }
        }
    }
}
