// The demosaic for previews: each output pixel is the average of every colour over a cell of the sensor.

#include <algorithm>

#include "foundation/core/scalar.h"
#include "foundation/host/filter_task.h"
#include "foundation/host/host.h"
#include "foundation/image/image.h"
#include "negative/sensor/mosaic_info.h"

namespace {

// Averages, for each output pixel and plane, the samples of that plane's colour within a cell of
// fDownScale sensor sites. The constructor sets up the tiles and the table from pattern position
// to plane. For each tile, SrcArea gives the sites to read, and ProcessArea goes through the rows,
// handing each column phase to AverageAlikeCells together with a shared buffer of totals.
class dng_fast_interpolator final : public dng_filter_task {
 public:
  dng_fast_interpolator(const dng_mosaic_info& info, const dng_image& src, dng_image& dst, dng_point downScale,
                        uint32_t srcPlane)
      : dng_filter_task("dng_fast_interpolator", src, dst), fPeriod(info.fCFAPatternSize), fDownScale(downScale) {
    constexpr int32_t kSrcTileSide = 256;
    Require(fPeriod.v > 0 && fPeriod.h > 0 && dst.Planes() <= kMaxColorPlanes);
    fSrcPlane = srcPlane;
    fSrcPlanes = 1;
    fSrcPixelType = fDstPixelType = PixelType::kUint16;
    fSrcRepeat = fUnitCell = fPeriod;
    // A downscale of 4 gives tiles of 64 output pixels; a very large one still leaves a full
    // period.
    fMaxTileSize = {std::max(kSrcTileSide / downScale.v, fPeriod.v), std::max(kSrcTileSide / downScale.h, fPeriod.h)};

    const auto colors = info.PlaneColors();
    for (int32_t row = 0; row < fPeriod.v; ++row) {
      for (int32_t col = 0; col < fPeriod.h; ++col) {
        const auto color = std::ranges::find(colors, info.fCFAPattern[row][col]);
        // A colour that no plane has counts towards plane 0, which keeps every entry a valid plane
        // index.
        fPlaneOfCell[row][col] = color == colors.end() ? 0 : static_cast<uint8_t>(color - colors.begin());
      }
    }
  }

  dng_rect SrcArea(const dng_rect& dst) override {
    // Cells neither overlap nor need a margin: at a scale of 4, output rows 10 to 19 read exactly
    // the sensor rows 40 to 79.
    return {dst.t * fDownScale.v, dst.l * fDownScale.h, dst.b * fDownScale.v, dst.r * fDownScale.h};
  }

  void ProcessArea(uint32_t, dng_pixel_buffer& src, dng_pixel_buffer& dst) override {
    // Output pixels a period apart see the same colours, so each such set is summed in one straight pass per site.
    const dng_rect& area = dst.Area();
    std::vector<uint32_t> totals(size_t{kMaxColorPlanes} * area.W());
    for (int32_t row = area.t; row < area.b; ++row) {
      for (int32_t col = area.l; col < std::min(area.l + fPeriod.h, area.r); ++col) {
        AverageAlikeCells(src, dst, {row, col}, totals);
      }
    }
  }

 private:
  void AverageAlikeCells(const dng_pixel_buffer& src, dng_pixel_buffer& dst, dng_point first,
                         std::span<uint32_t> totals) const {
    // Rounded up to count a last partial period: from column 65 to an edge at 70 with a period of
    // 2, the columns 65, 67 and 69 make 3 cells.
    const ptrdiff_t cells = CeilDivide(dst.Area().r - first.h, fPeriod.h);
    const ptrdiff_t dstStep = fPeriod.h;
    // This is a whole number of periods whatever the scale, so a step always lands on the same
    // colour.
    const ptrdiff_t srcStep = dstStep * fDownScale.h;
    const dng_rect cell = dng_rect(fDownScale) + dng_point(first.v * fDownScale.v, first.h * fDownScale.h);

    std::array<uint32_t, kMaxColorPlanes> counts{};
    // The planes lie `cells` apart, a distance that can differ between passes, so the part in use
    // is cleared each time.
    std::fill_n(totals.begin(), kMaxColorPlanes * cells, 0);
    for (int32_t row = cell.t; row < cell.b; ++row) {
      for (int32_t col = cell.l; col < cell.r; ++col) {
        const uint8_t plane = fPlaneOfCell[row % fPeriod.v][col % fPeriod.h];
        const uint16_t* samples = src.Pixel<uint16_t>(row, col, fSrcPlane);
        uint32_t* total = &totals[plane * cells];
        for (ptrdiff_t i = 0; i < cells; ++i) total[i] += samples[i * srcStep];
        ++counts[plane];
      }
    }

    for (uint32_t plane = 0; plane < fDstPlanes; ++plane) {
      // A plane without a site in the cell gives 0 instead of a division by zero. Otherwise half
      // the count is added to round: a total of 10 over 4 samples gives 12 / 4 = 3.
      const uint32_t count = std::max(counts[plane], 1U);
      const uint32_t* total = &totals[plane * cells];
      uint16_t* out = dst.Pixel<uint16_t>(first.v, first.h, plane);
      for (ptrdiff_t i = 0; i < cells; ++i) out[i * dstStep] = static_cast<uint16_t>((total[i] + count / 2) / count);
    }
  }

  dng_point fPeriod;
  dng_point fDownScale;
  CFAPattern fPlaneOfCell{};
};

}  // namespace

void dng_mosaic_info::InterpolateFast(dng_host& host, dng_negative&, const dng_image& src, dng_image& dst,
                                      dng_point downScale, uint32_t srcPlane) const {
  dng_fast_interpolator task(*this, src, dst, downScale, srcPlane);
  host.PerformAreaTask(task, dst.Bounds());
}
