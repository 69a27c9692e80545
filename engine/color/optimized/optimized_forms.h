#pragma once

// Transforms that trade a little precision for speed, made by sampling a general one or taking its curves and matrix.

#include "color/transforms/sampling.h"
#include "color/transforms/transform.h"

/// Whether `MakeOptimized` has a class for the transform as a whole.
bool HasOptimizedForm(HuxTransform& transform);

/// Whether a colour in the 16-bit XYZ layout has an L* beyond 0..100 or an a* or b* beyond -128..128, the range of the
/// Lab grid through which a table from CMYK to XYZ would go.
bool HuxXYZExceedsLabRange(const HuxColor16& xyz);

/// `precise` chooses the more exact interpolation where there are two.
HuxTransformRef MakeOptimized(const HuxTransformRef& transform, bool precise);

/// For two RGB transforms of which only the first goes over range.
HuxTransformRef HuxMakeOverRangeConcat(const HuxTransformRef& first, const HuxTransformRef& second, bool precise);

/// Marks the Lab colours that do not survive the round trip, from Lab to a device and back.
HuxTransformRef HuxMakeLabGamutCheck(const HuxTransformRef& roundTrip);
