/*
 * Fills what lies outside the bounds with copies of the nearest edge pixels. SrcArea limits the
 * earlier stages to the bounds, and the processing then spreads that same area over the rest of
 * the tile. The bounds must not be empty, or the clamps would have their limits crossed.
 */
#include "render/stages/repeat_edges.h"

#include <algorithm>

#include "render/pipe/pipe.h"

namespace {

class zv_stage_repeat_edges final : public zv_pipe_stage {
 public:
  zv_stage_repeat_edges(const dng_rect& bounds, uint32_t planes)
      : zv_pipe_stage({.fPlanes = planes,
                       .fSupports16 = Samples16::kEither,
                       .fSupports32 = true,
                       .fRangeMode = RangeMode::kPreserving,
                       .fCanGrowArea = true}),
        fBounds(bounds) {}

  /// The pixels of the bounds nearest to the area; at least one row and column of them.
  dng_rect SrcArea(const dng_rect& dstArea) const override {
    // An empty request must stay empty, as the clamps below would turn it into at least one pixel.
    if (dstArea.IsEmpty()) return {};
    const auto within = [](int32_t value, int32_t low, int32_t high) { return std::clamp(value, low, high); };
    // For bounds with columns 0 to 100, a tile from 120 to 150 gets 99 to 100, so the last column
    // alone is fetched and repeated.
    return {within(dstArea.t, fBounds.t, fBounds.b - 1), within(dstArea.l, fBounds.l, fBounds.r - 1),
            within(dstArea.b, fBounds.t + 1, fBounds.b), within(dstArea.r, fBounds.l + 1, fBounds.r)};
  }
  dng_point SrcTileSize(dng_point dstTileSize, const dng_rect&) const override { return dstTileSize; }

  void Process16InPlace(zv_pipe_worker&, zv_pipe_buffer_16& buffer, const dng_rect& area) override {
    Repeat(buffer, area);
  }
  void Process32InPlace(zv_pipe_worker&, zv_pipe_buffer_32& buffer, const dng_rect& area) override {
    Repeat(buffer, area);
  }

 private:
  void Repeat(const zv_pipe_buffer& buffer, const dng_rect& area) const {
    if (fBounds.Contains(area)) return;
    // Uses the area that SrcArea asked for, so only pixels that the earlier stages have filled are
    // copied.
    buffer.View(area).RepeatSubArea(SrcArea(area));
  }

  dng_rect fBounds;
};

}  // namespace

void AppendStage_RepeatEdges(zv_pipe& pipe, const dng_rect& bounds, uint32_t planes) {
  pipe.Append<zv_stage_repeat_edges>(bounds, planes);
}
