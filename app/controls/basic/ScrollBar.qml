import QtQuick
import QtQuick.Templates as T
import Kiravo

// Attach with `T.ScrollBar.vertical: ScrollBar {}`; shown only while there is something to scroll to.
T.ScrollBar {
    id: bar

    implicitWidth: 10
    implicitHeight: 10
    padding: 2
    minimumSize: 0.08
    hoverEnabled: true
    visible: size > 0 && size < 1 && policy !== T.ScrollBar.AlwaysOff

    contentItem: Rectangle {
        radius: 3
        color: bar.pressed ? Theme.textMuted : bar.hovered ? Theme.textDisabled : Theme.track
    }
}
