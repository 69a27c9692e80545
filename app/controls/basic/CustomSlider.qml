import Kiravo

// The slider of the edit page, which moves in whole steps.
Slider {
    stepSize: 1
}
