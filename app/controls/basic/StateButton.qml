import QtQuick
import Kiravo

// A toggle whose state is the view model's: a click only asks for the change.
IconButton {
    property bool active

    checkable: true
    checked: active
    onToggled: checked = Qt.binding(() => active)
}
