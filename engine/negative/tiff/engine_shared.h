#pragma once

#include <cstdint>

#include "negative/tiff/shared.h"

/// The camera code of a picture whose model has none.
inline constexpr uint32_t kNoCameraCode = 608;

/// The record that hosts make: it adds what only the engine's own readers need.
class zv_shared : public dng_shared {
 public:
  uint32_t fCameraCode = kNoCameraCode;
  TagLocation fImageResources;

 protected:
  bool Parse_ifd0(dng_stream& stream, dng_exif& exif, const TagEntry& tag) override;
};
