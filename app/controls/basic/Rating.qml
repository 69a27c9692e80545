import QtQuick
import QtQuick.Templates as T
import Kiravo

// A row of stars, of which the user picks one.
T.Control {
    id: rating

    enum Mode { Continuous, Individual }

    property int itemCount: 5
    // The number of the chosen star; 0 for none.
    property double value: 0
    // Continuous lights the stars up to the chosen one, Individual only that one.
    property int selectionMode: Rating.Continuous
    property color pointerOverFill: Theme.starHover
    property color pointerPressedFill: Theme.starPressed
    property color readOnlyFill: Theme.textMuted
    readonly property double weightedValue: itemCount > 0 ? value / itemCount : 0
    readonly property int pointedStar: pointer.containsMouse ? starAt(pointer.mouseX) : 0

    function starAt(x: real): int {
        return Math.max(1, Math.min(itemCount, Math.ceil(x / width * itemCount)))
    }

    implicitWidth: implicitContentWidth
    implicitHeight: implicitContentHeight
    focusPolicy: Qt.TabFocus

    Keys.onLeftPressed: value = Math.max(1, value - 1)
    Keys.onRightPressed: value = Math.min(itemCount, value + 1)
    Accessible.role: Accessible.Slider

    contentItem: Row {
        Repeater {
            model: rating.itemCount

            Icon {
                required property int index
                readonly property int shown: rating.pointedStar || rating.value // qmllint disable unqualified
                readonly property bool lit: rating.selectionMode === Rating.Individual ? index + 1 === shown : index < shown // qmllint disable unqualified

                width: 44
                size: 36
                name: lit ? "star" : "star_border"
                color: !lit ? Theme.textDisabled : !rating.enabled ? rating.readOnlyFill // qmllint disable unqualified
                     : pointer.pressed ? rating.pointerPressedFill : rating.pointedStar ? rating.pointerOverFill : Theme.star
            }
        }
    }

    FocusRing { visible: rating.visualFocus }
    MouseArea {
        id: pointer
        anchors.fill: parent
        hoverEnabled: true
        onClicked: mouse => rating.value = rating.starAt(mouse.x)
    }
}
