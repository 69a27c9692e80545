#pragma once

// DNG files for tests, made by the engine's own writer.

#include <array>
#include <memory>

#include "negative/negative.h"
#include "negative/writer/image_writer.h"
#include "support/byte_picture.h"
#include "support/files.h"
#include "support/images.h"

namespace test {

/// A camera whose primaries, once balanced by its neutral, are those of ProPhoto RGB.
struct TestCamera {
  bool fMosaic = true;  ///< Red at the top left, blue diagonally below it; else three planes.
  uint32_t fBlackLevel = 256;
  uint32_t fWhiteLevel = 16383;
  std::array<double, 3> fNeutral = {0.5, 1, 0.625};  ///< What the sensor sees of white, which is D50.
};

/// A negative with nothing but stage 1, ready to be changed and then written or built.
std::unique_ptr<dng_negative> MakeRawNegative(dng_host& host, std::unique_ptr<dng_image> stage1,
                                              const TestCamera& camera = {});
/// The camera's picture of a scene in linear ProPhoto RGB.
std::unique_ptr<dng_negative> Photograph(dng_host& host, dng_point size, const SampleFunction& scene,
                                         const TestCamera& camera = {});

enum class ByteOrder { kLittleEndian, kBigEndian };

Bytes DNGOf(const dng_negative& negative, const dng_write_options& options = {},
            ByteOrder order = ByteOrder::kLittleEndian);
/// Photograph and DNGOf in one.
Bytes MakeTestDNG(dng_point size, const SampleFunction& scene, const TestCamera& camera = {});

/// A mosaic photograph of an 8-bit picture, its levels taken as gamma 2.2 and its white a little below clipping.
Bytes MakeTestDNG(const BytePicture& picture);

/// As far as stage 1, with the mask read and the digest checked. Raises kErrorBadFormat for an invalid file.
std::unique_ptr<dng_negative> ReadRawNegative(dng_host& host, std::span<const uint8_t> file);

}  // namespace test
