#pragma once

// Transforms that trade a little precision for speed, made by sampling a general one or taking its curves and matrix.

#include "color/transforms/transform.h"

/// Whether `MakeOptimized` has a class for the transform as a whole.
bool HasOptimizedForm(HuxTransform& transform);

/// `precise` chooses the more exact interpolation where there are two.
HuxTransformRef MakeOptimized(const HuxTransformRef& transform, bool precise);

/// For two RGB transforms of which only the first goes over range.
HuxTransformRef HuxMakeOverRangeConcat(const HuxTransformRef& first, const HuxTransformRef& second, bool precise);

/// Marks the Lab colours that do not survive the round trip, from Lab to a device and back.
HuxTransformRef HuxMakeLabGamutCheck(const HuxTransformRef& roundTrip);
