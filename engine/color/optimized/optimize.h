#pragma once

#include "color/transforms/transform.h"

/// Whether the transform, or a part of it, has an optimised form.
bool CanOptimize(HuxTransform& transform);

/// As much of the transform as possible in optimised form; the transform itself if that is nothing.
HuxTransformRef Optimize(const HuxTransformRef& transform, bool precise);
