import QtQuick
import Kiravo

// Shows one item of its model at a time; the user swipes, or steps with the arrow keys.
ListView {
    orientation: ListView.Horizontal
    snapMode: ListView.SnapOneItem
    highlightRangeMode: ListView.StrictlyEnforceRange
    highlightMoveDuration: Theme.gentle
    highlightMoveVelocity: -1
    boundsBehavior: Flickable.StopAtBounds
    clip: true
    onWidthChanged: positionViewAtIndex(currentIndex, ListView.Beginning)
}
