/*
 * Turns a size read from a file into a signed point, or raises if it is empty or too large.
 */
#include "negative/picture_limits.h"

#include <algorithm>
#include <string>
#include <utility>

#include "foundation/core/errors.h"
#include "foundation/host/config.h"

dng_point CheckedPictureSize(uint64_t height, uint64_t width) {
  RequireFormat(height > 0 && width > 0, "The picture is empty");
  const int64_t mostPixels = EngineConfigOrDefaults().fMaxImagePixels;
  // The sides are tested first, so the product is at most 65000 x 65000 = 4,225,000,000 and cannot
  // overflow 64 bits; std::cmp_greater compares it correctly with a signed limit.
  if (std::max(height, width) > kMaxPictureSide || std::cmp_greater(height * width, mostPixels)) {
    constexpr int64_t kMillion = 1'000'000;
    // Short enough for an exception's text, with sides of ten digits.
    ThrowDngError(kErrorUnsupportedSize, "The picture is " + std::to_string(width) + " x " + std::to_string(height) +
                                             " pixels; the editor opens up to " + std::to_string(kMaxPictureSide) +
                                             " a side and " + std::to_string(mostPixels / kMillion) +
                                             " million in all");
  }
  return {static_cast<int32_t>(height), static_cast<int32_t>(width)};
}
