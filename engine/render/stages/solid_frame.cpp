/*
 * Paints a frame of one colour around an inner rectangle. The earlier stages are asked only for
 * the part of a tile inside it, and up to four strips around that part are then set to the colour.
 * The colour also fixes the number of planes, and whether 16-bit tiles are possible.
 */
#include "render/stages/solid_frame.h"

#include <array>
#include <bit>

#include "foundation/core/scalar.h"
#include "foundation/math/matrix.h"
#include "render/pipe/pipe.h"

namespace {

/// The parts of `area` above, below, left and right of `inner`.
std::array<dng_rect, 4> Surround(const dng_rect& area, const dng_rect& inner) {
  const dng_rect hole = area & inner;
  // Nothing of the picture is in the area, so the first part covers it all and the other three
  // stay empty.
  if (hole.IsEmpty()) return {area};
  // The upper and lower strips take the full width and the side strips only the rows of the hole,
  // so no pixel is painted twice.
  return {{{area.t, area.l, hole.t, area.r},
           {hole.b, area.l, area.b, area.r},
           {hole.t, area.l, hole.b, hole.l},
           {hole.t, hole.r, hole.b, area.r}}};
}

class zv_stage_solid_frame final : public zv_pipe_stage {
 public:
  zv_stage_solid_frame(const dng_rect& inner, const dng_vector& color)
      : zv_pipe_stage({.fPlanes = color.Count(), .fSupports32 = true, .fCanGrowArea = true}),
        fInner(inner),
        fColor(color) {
    // 16-bit samples can hold only 0..1, so a colour beyond that leaves the stage with float
    // alone.
    if (color.MinEntry() >= 0 && color.MaxEntry() <= 1) {
      fSupports16 = Samples16::kEither;
      fRangeMode = RangeMode::kPreserving;
    }
  }

  dng_rect SrcArea(const dng_rect& dstArea) const override { return dstArea & fInner; }
  dng_point SrcTileSize(dng_point dstTileSize, const dng_rect&) const override { return dstTileSize; }

  void Process16InPlace(zv_pipe_worker&, zv_pipe_buffer_16& buffer, const dng_rect& area) override {
    // Signed samples are the unsigned ones with the top bit flipped: 0 becomes -32768 and 1, or
    // 65535, becomes 32767.
    const uint32_t flip = buffer.IsSigned() ? kSignBit16 : 0;
    Paint(buffer, area, [flip](double value) { return RoundTo<uint16_t>(value * UINT16_MAX) ^ flip; });
  }

  void Process32InPlace(zv_pipe_worker&, zv_pipe_buffer_32& buffer, const dng_rect& area) override {
    // Passed on as the bit pattern of the float, not as a number converted to an integer.
    Paint(buffer, area, [](double value) { return std::bit_cast<uint32_t>(static_cast<float>(value)); });
  }

 private:
  void Paint(zv_pipe_buffer& buffer, const dng_rect& area, auto toBits) const {
    for (const dng_rect& part : Surround(area, fInner)) {
      // Most tiles lie within the picture, and a screen's pass paints each strip of them.
      if (part.IsEmpty()) continue;
      for (uint32_t plane = 0; plane < fPlanes; ++plane) buffer.SetConstant(part, plane, 1, toBits(fColor[plane]));
    }
  }

  dng_rect fInner;
  dng_vector fColor;
};

}  // namespace

void AppendStage_SolidFrame(zv_pipe& pipe, const dng_rect& inner, const dng_vector& color) {
  pipe.Append<zv_stage_solid_frame>(inner, color);
}
