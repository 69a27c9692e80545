import QtQuick
import QtQuick.Templates as T
import Kiravo

T.Slider {
    id: slider

    // The value that the filled part of the track starts from.
    property real origin: Math.max(from, Math.min(to, 0))
    // Replaces the track and its fill, for a scale of hues or temperatures.
    property Gradient trackGradient: null

    // These enclose every drag, click on the track and key press.
    signal manipulationStarted()
    signal manipulationCompleted()

    implicitWidth: 200
    implicitHeight: 28
    hoverEnabled: enabled
    onPressedChanged: pressed ? manipulationStarted() : manipulationCompleted()

    background: Rectangle {
        readonly property real originPosition: slider.to === slider.from ? 0
                                             : (slider.origin - slider.from) / (slider.to - slider.from)
        readonly property real originX: originPosition === 0 ? 0
                                      : slider.handle.width / 2 + originPosition * (width - slider.handle.width)
        readonly property real handleX: slider.handle.x + slider.handle.width / 2 - x

        x: slider.leftPadding
        y: Math.round((slider.height - height) / 2)
        width: slider.availableWidth
        height: slider.trackGradient ? 6 : 4
        radius: height / 2
        opacity: slider.enabled ? 1 : Theme.disabledOpacity
        color: Theme.track
        gradient: slider.trackGradient

        Rectangle {
            visible: !slider.trackGradient
            x: Math.min(parent.originX, parent.handleX)
            width: Math.abs(parent.handleX - parent.originX)
            height: parent.height
            radius: parent.radius
            color: Theme.accent
        }
    }
    handle: Rectangle {
        x: slider.leftPadding + slider.visualPosition * (slider.availableWidth - width)
        y: Math.round((slider.height - height) / 2)
        width: 16
        height: 16
        radius: 8
        color: !slider.enabled ? Theme.textDisabled : slider.hovered || slider.pressed ? Theme.textOnAccent : Theme.knob

        Rectangle {
            anchors.centerIn: parent
            z: -1
            width: slider.pressed ? 30 : slider.hovered ? 26 : parent.width
            height: width
            radius: width / 2
            color: slider.pressed ? Theme.accentHalo : Theme.pressedWash

            Behavior on width { NumberAnimation { duration: Theme.quick } }
        }
        FocusRing { visible: slider.visualFocus }
    }
}
