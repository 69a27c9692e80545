import QtQuick
import Kiravo

// Lies over the holder and lets two fingers pinch the picture, and one pointer pan it once it is enlarged.
Item {
    id: surface
    required property EditPageViewModel viewModel

    // Each is the change since the last; `position` is in the holder.
    signal panned(point shift)
    signal pinched(real factor, point position)
    signal pinchCompleted()

    Markup.connection: EditConnection.PictureGestures

    PinchHandler {
        property real reported: 1

        target: null
        onActiveChanged: {
            reported = 1
            if (!active)
                surface.pinchCompleted()
        }
        onActiveScaleChanged: {
            if (active)
                surface.pinched(activeScale / reported, centroid.position)
            reported = activeScale
        }
    }
    DragHandler {
        property vector2d reported

        target: null
        enabled: surface.viewModel.Picture.ScaleY > 1
        maximumPointCount: 1
        onActiveChanged: reported = Qt.vector2d(0, 0)
        onActiveTranslationChanged: {
            if (active)
                surface.panned(Qt.point(activeTranslation.x - reported.x, activeTranslation.y - reported.y))
            reported = activeTranslation
        }
    }
}
