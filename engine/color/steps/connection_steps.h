#pragma once

// The conversions between where one profile ends and the next begins. A white with a component that is not positive,
// or is 2 or more where Lab is concerned, raises "bPro".

#include <cstdint>

#include "color/core/colorimetry.h"
#include "color/steps/step.h"

ICCStepChain MakeXYZToLabSteps(const HuxFixedXYZ& white, bool overRange);
ICCStepChain MakeLabToXYZSteps(const HuxFixedXYZ& white, bool overRange);

/// Scales XYZ so that the one white becomes the other.
ICCStepChain MakeWhiteScaleStep(const HuxFixedXYZ& from, const HuxFixedXYZ& to, bool overRange);

// "Linear" is XYZ relative to the white, with room on both sides: black is 1/8 and white 3/8.
ICCStepChain MakeXYZToLinearStep(const HuxFixedXYZ& white, bool overRange);
ICCStepChain MakeLinearToXYZStep(const HuxFixedXYZ& white, bool overRange);
ICCStepChain MakeLabToLinearSteps(bool overRange);
ICCStepChain MakeLinearToLabSteps(bool overRange);

/// On linear values: keeps white, and takes the one black to the other. Both are L with 32768 for 100.
ICCStepChain MakeBlackPointStep(uint16_t srcBlack, uint16_t dstBlack, bool overRange);
