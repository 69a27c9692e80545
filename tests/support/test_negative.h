#pragma once

// Negatives made in memory, complete with their levels, as if they had been read from a file.

#include <array>
#include <cstdint>
#include <functional>
#include <memory>

#include "foundation/image/pixel_type.h"
#include "negative/engine_negative.h"

namespace test {

struct BytePicture;

/// As from an untagged JPEG or PNG: sRGB with three channels, or grey with one.
std::unique_ptr<zv_negative> MakeTestNegative(const BytePicture& picture);

struct TestNegativeOptions {
  uint32_t fChannels = 3;  ///< With 1, only the first value of each colour counts.
  /// Makes it a raw picture, from a camera whose primaries are those of ProPhoto RGB and whose white was D50.
  bool fSceneReferred = false;
  PixelType fPixelType = PixelType::kUint16;  ///< Or kFloat, which keeps values above 1.
};

/// Linear ProPhoto RGB, with white at 1.
using LinearColorFunction = std::function<std::array<float, 3>(int32_t row, int32_t col)>;

std::unique_ptr<zv_negative> MakeTestNegative(dng_point size, const LinearColorFunction& color,
                                              const TestNegativeOptions& options = {});

}  // namespace test
