/*
 * Picks the noise function for a plane and checks a profile. With a single function any plane
 * number is accepted; otherwise, an empty profile included, a number out of range is refused.
 */
#include "negative/noise_profile.h"

#include <algorithm>

#include "negative/negative.h"

const dng_noise_function& dng_noise_profile::NoiseFunction(uint32_t plane) const {
  if (NumFunctions() == 1) return fFunctions.front();
  Require(plane < NumFunctions(), "The noise profile has no such plane");
  return fFunctions[plane];
}

bool dng_noise_profile::IsValid() const {
  return NumFunctions() >= 1 && NumFunctions() <= kMaxColorPlanes &&
         std::ranges::all_of(fFunctions, &dng_noise_function::IsValid);
}

bool dng_noise_profile::IsValidForNegative(const dng_negative& negative) const {
  return IsValid() && (NumFunctions() == 1 || NumFunctions() == negative.ColorChannels());
}
