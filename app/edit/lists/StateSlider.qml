import QtQuick
import Kiravo

// Shows a SliderState.
CustomSlider {
    property SliderState model
    readonly property Gradient hues: Gradient {
        orientation: Gradient.Horizontal

        GradientStop { position: 0 / 6; color: Theme.hues[0] }
        GradientStop { position: 1 / 6; color: Theme.hues[1] }
        GradientStop { position: 2 / 6; color: Theme.hues[2] }
        GradientStop { position: 3 / 6; color: Theme.hues[3] }
        GradientStop { position: 4 / 6; color: Theme.hues[4] }
        GradientStop { position: 5 / 6; color: Theme.hues[5] }
        GradientStop { position: 6 / 6; color: Theme.hues[6] }
    }

    width: parent.width
    from: model.Minimum
    to: model.Maximum
    // Naming the ends has the value set again after they have changed.
    value: Math.max(from, Math.min(to, model.Value))
    trackGradient: model.ShowsHues ? hues : null

    Accessible.name: model.Label
}
