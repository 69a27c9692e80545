import QtQuick
import Kiravo

// Lies over the holder and lets two fingers pinch the picture, and one pointer pan it once it is enlarged. Each reports
// the change since the last; a pinch's position is in the holder.
Item {
    id: surface
    required property EditPageViewModel viewModel

    PinchHandler {
        property real reported: 1

        target: null
        onActiveChanged: {
            reported = 1
            if (!active)
                surface.viewModel.Zoom.PinchEnded()
        }
        onActiveScaleChanged: {
            if (active)
                surface.viewModel.Zoom.Pinch(activeScale / reported, centroid.position)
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
                surface.viewModel.Zoom.Pan(Qt.point(activeTranslation.x - reported.x, activeTranslation.y - reported.y))
            reported = activeTranslation
        }
    }
}
