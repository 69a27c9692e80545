#include "negative/picture_limits.h"

#include <algorithm>
#include <utility>

#include "foundation/core/errors.h"
#include "foundation/host/config.h"

dng_point CheckedPictureSize(uint64_t height, uint64_t width) {
  RequireFormat(height > 0 && width > 0, "The picture is empty");
  if (std::max(height, width) > kMaxPictureSide ||
      std::cmp_greater(height * width, EngineConfigOrDefaults().fMaxImagePixels)) {
    ThrowDngError(kErrorUnsupportedSize, "Unsupported size");
  }
  return {static_cast<int32_t>(height), static_cast<int32_t>(width)};
}
