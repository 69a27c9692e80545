#pragma once

#include <array>
#include <cstdint>

#include "jpeg/common/frame.h"
#include "jpeg/decode/inverse_dct.h"
#include "jpeg/decode/output_conversion.h"

namespace ZQJPEG::Impl {

/// How quantised blocks become the caller's pixels.
struct RenderPlan {
  Frame frame;
  std::array<DecoderQuantTable, kMaxComponents> tables;  ///< By component.
  InverseTransform* transform;
  OutputConversion conversion;
  uint32_t blockSide = kBlockSide;  ///< Output samples across one block: 8, or 1 at an eighth of the size.

  /// A length of the full-size picture, in the output.
  uint32_t Scaled(uint32_t length) const { return CeilDivide(length * blockSide, kBlockSide); }
  uint32_t McuHeight() const { return frame.maxV * blockSide; }
};

/// Inverse-transforms, upsamples and converts MCU rows. Each thread needs its own.
class RowRenderer {
 public:
  explicit RowRenderer(const RenderPlan& plan);

  /// Writes the lines of one MCU row to the top of `target`. Subsampled components are interpolated from the rows
  /// above and below too, as far as `readable` holds them.
  void Render(const BlockStore& store, uint32_t mcuRow, McuRange readable, const ZQJPEGImageContent& target);

 private:
  /// The samples of one row of blocks.
  struct Strip {
    uint32_t blockRow = UINT32_MAX;
    Buffer<int16_t> samples;
  };

  struct Plane {
    uint32_t width = 0;
    uint32_t height = 0;
    uint32_t rowStep = 0;
    std::array<Strip, 2> strips;  ///< Even and odd block rows, so that two neighbouring lines are always at hand.
    Buffer<int16_t> blended;
    Buffer<int16_t> stretched;
  };

  void InverseTransformBlocks(const BlockStore& store, uint32_t component, uint32_t blockRow);
  const int16_t* SampleLine(const BlockStore& store, uint32_t component, uint32_t line);
  const int16_t* VerticallyUpsampled(const BlockStore& store, uint32_t component, uint32_t line, McuRange readable);
  const int16_t* HorizontallyUpsampled(uint32_t component, const int16_t* samples);

  const RenderPlan& fPlan;
  std::array<Plane, kMaxComponents> fPlanes;
};

}  // namespace ZQJPEG::Impl
