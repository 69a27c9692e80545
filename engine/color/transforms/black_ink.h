#pragma once

// Ways into a CMYK profile that print with black ink alone what would otherwise take all four.

#include <array>

#include "color/transforms/between_profiles.h"

/// Cyan, magenta, yellow and black, with 1 for solid.
using HuxInks = std::array<double, 4>;

/// The L of solid black ink, with 32768 for 100.
uint16_t SolidBlackLightness(const HuxProfile& press, RenderingIntent intent);

/// From Lab to the amount of black ink that has its L.
ICCStepChain BuildGrayToBlackSteps(const HuxProfile& press, RenderingIntent intent);

/// From RGB, with greys in black ink. Empty when that ink is no darker than the paper.
ICCStepChain BuildNeutralBlackSteps(const HuxProfile& src, const HuxProfile& press, RenderingIntent intent);

/// `plain`, from one CMYK profile to another, changed so that pure black stays pure; with `allInks`, each ink does.
ICCStepChain BuildBlackPreservingSteps(HuxTransform& plain, const HuxProfile& src, const HuxProfile& dst,
                                       const HuxTransformRequest& request, bool allInks);

/// Moves a colour the way that the neutral `reference` was moved to `target`, and the less the further it lies from it.
HuxInks BlendTowardBlackOnly(const HuxInks& inks, double distance, const HuxInks& reference, const HuxInks& target);
