#pragma once

#include "foundation/math/function_1d.h"

/// The curves from linear light to encoded values. The plain powers start with a slope of 32 instead of an infinite
/// one, so that they do not amplify the noise of the deepest shadows.
enum class GammaCurve { kSRGB, kRec2020, k1_8, k2_2, k2_6 };

/// There is one object of each, so curves may be compared by address.
const dng_1d_function& GammaEncodeFunction(GammaCurve curve);

template <GammaCurve kCurve>
struct dng_built_in_gamma {
  static const dng_1d_function& Get() { return GammaEncodeFunction(kCurve); }
};

using dng_function_GammaEncode_sRGB = dng_built_in_gamma<GammaCurve::kSRGB>;
using dng_function_GammaEncode_Rec2020 = dng_built_in_gamma<GammaCurve::kRec2020>;
using dng_function_GammaEncode_1_8 = dng_built_in_gamma<GammaCurve::k1_8>;
using dng_function_GammaEncode_2_2 = dng_built_in_gamma<GammaCurve::k2_2>;
using dng_function_GammaEncode_2_6 = dng_built_in_gamma<GammaCurve::k2_6>;
