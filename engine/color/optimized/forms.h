#pragma once

// The builders among which `MakeOptimized` chooses. Each is called within a use of its source.

#include "color/transforms/transform.h"

/// The same ends in their 8-bit layouts, and within 0..1.
inline HuxTransformTraits OptimizedTraits(const HuxTransform& source) {
  return {source.Kind(), source.Traits().fSrc, source.Traits().fDst, true};
}

/// Whether `MakeTableForm` has a grid for the transform's kind and spaces; XYZ must be the flat one.
bool HasTableForm(const HuxTransform& source);
HuxTransformRef MakeTableForm(const HuxTransformRef& source, bool precise);

/// Looks up each of the 256 greys.
HuxTransformRef MakeGrayForm(HuxTransform& source);

/// Null unless the transform is nothing but curves and a matrix, from RGB to RGB or XYZ or from XYZ to RGB.
HuxTransformRef MakeMatrixForm(const HuxTransform& source);

/// Null unless the transform from Lab to XYZ is hardly different from the standard one.
HuxTransformRef MakeStandardLabToXYZ(HuxTransform& source);

/// For RGB to RGB beyond 0..1.
HuxTransformRef MakeOverRangeForm(const HuxTransformRef& source, bool precise);
