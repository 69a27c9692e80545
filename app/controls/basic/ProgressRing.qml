import QtQuick
import QtQuick.Templates as T
import Kiravo

// Turns while `running`, and is not drawn otherwise.
T.BusyIndicator {
    id: ring

    implicitWidth: 40
    implicitHeight: 40

    Accessible.name: Strings.BusyText

    contentItem: Image {
        visible: ring.running
        source: Desktop.resource("pictures/busy_ring.svg")
        sourceSize { width: ring.width; height: ring.height }

        RotationAnimation on rotation {
            running: ring.running && ring.visible
            from: 0
            to: 360
            duration: 900
            loops: Animation.Infinite
        }
    }
}
