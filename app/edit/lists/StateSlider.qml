import QtQuick
import Kiravo

// Shows a SliderState.
CustomSlider {
    property QtObject model
    readonly property Gradient hues: Gradient {
        orientation: Gradient.Horizontal

        GradientStop { position: 0 / 6; color: "#F04B4B" }
        GradientStop { position: 1 / 6; color: "#F0E04B" }
        GradientStop { position: 2 / 6; color: "#4BE05A" }
        GradientStop { position: 3 / 6; color: "#4BE0E8" }
        GradientStop { position: 4 / 6; color: "#5460F0" }
        GradientStop { position: 5 / 6; color: "#E84BE8" }
        GradientStop { position: 6 / 6; color: "#F04B4B" }
    }

    width: parent.width
    from: model.Minimum
    to: model.Maximum
    // Naming the ends has the value set again after they have changed.
    value: Math.max(from, Math.min(to, model.Value))
    trackGradient: model.ShowsHues ? hues : null

    Accessible.name: model.Label
}
