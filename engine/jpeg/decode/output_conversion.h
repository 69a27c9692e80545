#pragma once

#include <array>
#include <cstdint>

#include "jpeg/common/format.h"
#include "velmora/jpeg.h"

namespace ZQJPEG::Impl {

/// One line of decoded samples for each component, all at full width.
using SampleLines = std::array<const int16_t*, kMaxComponents>;

/// Turns lines of decoded samples into the caller's 8-bit pixels.
class OutputConversion {
 public:
  /// Raises eZQJPEGErrorInvalidArgument if the components cannot give that colour space.
  OutputConversion(uint32_t componentCount, ColorTransform transform, int32_t colorSpace, bool useVector);

  static int32_t DefaultColorSpace(uint32_t componentCount);

  uint32_t ChannelCount() const { return fChannelCount; }

  /// Writes the first line of `target`.
  void ConvertLine(const SampleLines& lines, uint32_t width, const ZQJPEGImageContent& target) const;

  /// The channels of some consecutive pixels.
  static constexpr uint32_t kRunLength = 512;
  using Channel = std::array<uint8_t, kRunLength>;
  using Kernel = void(const SampleLines& lines, uint32_t count, Channel* channels);

 private:
  Kernel* fKernel = nullptr;
  uint32_t fChannelCount = 0;
  bool fHasFill = false;
};

}  // namespace ZQJPEG::Impl
