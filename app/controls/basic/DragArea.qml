import QtQuick
import Kiravo

// A part of an overlay that is dragged with the mouse or a finger, or nudged with the arrow keys.
MouseArea {
    id: area

    // For assistive technology.
    property string description
    // Where the pointer went down, in the window.
    property point start
    property bool dragging: false

    signal manipulationStarted()
    // Measured from the start.
    signal manipulationDelta(point shift)
    signal manipulationCompleted()

    function finish() {
        if (!dragging)
            return
        dragging = false
        manipulationCompleted()
    }

    function nudge(event, x, y) {
        const step = event.modifiers & Qt.ShiftModifier ? 1 : Theme.grid
        manipulationStarted()
        manipulationDelta(Qt.point(x * step, y * step))
        manipulationCompleted()
    }

    activeFocusOnTab: true
    hoverEnabled: true
    preventStealing: true
    onPressed: mouse => start = mapToItem(null, mouse.x, mouse.y)
    onPositionChanged: mouse => {
        if (!pressed)
            return
        const now = mapToItem(null, mouse.x, mouse.y)
        if (!dragging) {
            dragging = true
            manipulationStarted()
        }
        manipulationDelta(Qt.point(now.x - start.x, now.y - start.y))
    }
    onReleased: finish()
    onCanceled: finish()

    Keys.onLeftPressed: event => nudge(event, -1, 0)
    Keys.onRightPressed: event => nudge(event, 1, 0)
    Keys.onUpPressed: event => nudge(event, 0, -1)
    Keys.onDownPressed: event => nudge(event, 0, 1)
    Accessible.role: Accessible.Grip
    Accessible.name: description
}
