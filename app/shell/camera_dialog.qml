import QtQuick
import QtQuick.Templates as T
import QtMultimedia
import Kiravo

Item {
    T.Popup {
        id: dialog

        property string photoPath
        readonly property string problem: devices.videoInputs.length === 0 ? Strings.NoCameraText
                                        : camera.errorString || capture.errorString

        // The path is empty when the user gave up.
        signal finished(string path)

        function useLargestFormat() {
            const area = format => format.resolution.width * format.resolution.height
            for (const format of camera.cameraDevice.videoFormats) {
                if (area(format) > area(camera.cameraFormat))
                    camera.cameraFormat = format
            }
        }

        Markup.connection: CameraConnection.Popup
        parent: T.Overlay.overlay
        width: AppWindow.width
        height: AppWindow.height
        modal: true
        focus: true
        closePolicy: T.Popup.NoAutoClose
        onAboutToShow: if (devices.videoInputs.length > 0) {
            useLargestFormat()
            camera.start()
        }
        onAboutToHide: camera.stop()

        MediaDevices { id: devices }
        CaptureSession {
            camera: Camera { id: camera }
            videoOutput: viewfinder
            imageCapture: ImageCapture {
                id: capture
                onImageSaved: (requestId, path) => dialog.finished(path)
            }
        }

        background: Rectangle { color: Theme.canvas }

        contentItem: Item {
            focus: true

            Keys.onEscapePressed: dialog.finished("")
            Keys.onReturnPressed: if (shutter.enabled) shutter.clicked()

            VideoOutput {
                id: viewfinder
                anchors { fill: parent; margins: 3 * Theme.grid; bottomMargin: 88 }
            }
            ProgressRing {
                anchors.centerIn: viewfinder
                running: !dialog.problem && !capture.readyForCapture
            }
            Paragraph {
                anchors.centerIn: viewfinder
                text: dialog.problem
            }
            Row {
                anchors { horizontalCenter: parent.horizontalCenter; bottom: parent.bottom; margins: 3 * Theme.grid }
                spacing: Theme.grid

                Button {
                    height: 40
                    text: Strings.Cancel
                    onClicked: dialog.finished("")
                }
                Button {
                    id: shutter
                    height: 40
                    enabled: capture.readyForCapture
                    highlighted: true
                    iconName: "photo_camera"
                    text: Strings.TakePhotoText
                    onClicked: capture.captureToFile(dialog.photoPath)
                }
            }
        }
    }
}
