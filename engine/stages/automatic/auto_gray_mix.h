#pragma once

#include <array>
#include <cstdint>
#include <optional>

#include "foundation/math/jacobi_eigen.h"

class zv_host;
class zv_negative;
struct zv_adjust_params;

/// Sets the grey mixer so that the colours which differ most within the picture also differ most in grey.
void ComputeAutoGrayMix(zv_host& host, const zv_negative& negative, zv_adjust_params& adjust);

// The steps, for tests.

/// Of a pixel's features, in order: its red, green and blue, and the smaller of red and green, of green and blue and of
/// blue and red.
using zv_gray_mix_weights = std::array<double, 6>;
using zv_gray_mix_covariance = zv_square_matrix<6>;

/// The unit vector along which the features vary most, with the sign that the decomposition gives it; nothing when
/// the decomposition fails.
std::optional<zv_gray_mix_weights> PrincipalComponent6(const zv_gray_mix_covariance& covariance);

/// Summing to 1, so that grey stays as it is: squared when none is negative, else as they are; a fixed mix when they
/// sum to almost nothing.
zv_gray_mix_weights NormalizedGrayMixWeights(zv_gray_mix_weights weights);

/// Sets the eight mixer values from weights that sum to 1.
void ApplyGrayMixWeights(const zv_gray_mix_weights& weights, zv_adjust_params& adjust);
