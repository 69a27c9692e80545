#pragma once

#include <array>
#include <cstdint>

#include "jpeg/common/frame.h"

namespace ZQJPEG::Impl {

inline constexpr int32_t kFinestLevel = 12;
inline constexpr uint32_t kSizeOptimizerTableCount = 100;

constexpr bool IsQualityLevel(int32_t quality) { return quality >= 0 && quality <= kFinestLevel; }
constexpr bool IsAdaptiveQuality(int32_t quality) {
  return quality >= eZQJPEGQualityAdaptiveLow && quality <= eZQJPEGQualityAdaptiveHigh;
}

/// What a picture's header and the quality decide before any pixel is seen.
struct EncodeFrameParams {
  Frame frame;
  uint32_t tableCount = 0;
  std::array<QuantValues, kTableSlots> values{};
  std::array<QuantValues, kTableSlots> deadZones{};
};

/// Raises eZQJPEGErrorInvalidArgument for whatever cannot be encoded.
EncodeFrameParams PrepareFrameParams(const ZQJPEGHeader& header, const ZQJPEGEncodeOptions& options);

/// One of the tables that the adaptive qualities choose from; index 0 is the coarsest.
QuantValues SizeOptimizerTable(uint32_t index, bool chrominance);

}  // namespace ZQJPEG::Impl
