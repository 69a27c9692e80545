import QtQuick
import Kiravo

Rectangle {
    id: banner

    property alias text: label.text

    signal faded()

    x: Math.round((AppWindow.width - width) / 2)
    y: AppWindow.height - height - 4 * Theme.grid
    z: 1
    width: label.width + 5 * Theme.grid
    height: label.height + 3 * Theme.grid
    radius: Theme.radius + 2
    color: Theme.raised
    border.color: Theme.track

    Accessible.role: Accessible.AlertMessage
    Accessible.name: text

    TextBlock {
        id: label
        anchors.centerIn: parent
        width: Math.min(Math.ceil(implicitWidth), 560)
        wrapMode: Text.Wrap
    }

    SequentialAnimation on opacity {
        onFinished: banner.faded()

        NumberAnimation { from: 0; to: 1; duration: Theme.quick }
        PauseAnimation { duration: 4000 }
        NumberAnimation { to: 0; duration: Theme.gentle }
    }
}
