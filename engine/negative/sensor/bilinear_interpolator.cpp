// The full-size demosaic that serves any pattern and layout.

#include <type_traits>

#include "foundation/core/scalar.h"
#include "foundation/host/host.h"
#include "foundation/host/parallel_for.h"
#include "foundation/image/image.h"
#include "foundation/routines/reference_kernels.h"
#include "negative/sensor/bilinear_pattern.h"
#include "negative/sensor/mosaic_info.h"

namespace {

// Estimates each colour at each output pixel as a weighted sum of nearby sensor sites. The
// constructor works out a kernel for each plane and pattern position; Run then splits the output
// into tiles, reads the sites under each with a margin of one period, and has the reference
// kernels fill one row of one plane at a time. The kernels' offsets are valid only in a source
// buffer whose row step is kSrcSide, so the two must change together.
constexpr int32_t kTileSide = 128;
/// No kernel reaches farther than one period of the pattern.
constexpr int32_t kSrcSide = kTileSide + 2 * kMaxCFAPattern;

template <class Sample>
class dng_cfa_bilinear_interpolator {
 public:
  // A scale of 1 or 2 becomes a shift of 0 or 1; no other scale can be expressed this way.
  dng_cfa_bilinear_interpolator(const dng_mosaic_info& info, uint32_t srcPlane)
      : fPeriod(info.fCFAPatternSize), fShift(info.FullScale() - dng_point(1, 1)), fSrcPlane(srcPlane) {
    for (uint32_t plane = 0; plane < info.fColorPlanes; ++plane) {
      fPatterns.push_back(dng_cfa_bilinear_pattern::Calculate(info, plane, kSrcSide));
    }
    for (const dng_cfa_bilinear_pattern& pattern : fPatterns) {
      // The taps point into the kernels' own vectors, so fPatterns must stay unchanged from here
      // on, and a copy of this object would still refer to the original's kernels.
      auto& taps = fTaps.emplace_back();
      for (const dng_cfa_bilinear_kernel& kernel : pattern.fKernels) taps.push_back(TapsOf(kernel));
    }
  }

  void Run(dng_host& host, const dng_image& srcImage, dng_image& dstImage) const {
    const auto planes = static_cast<uint32_t>(fPatterns.size());
    std::vector<std::vector<Sample>> scratch(host.PerformAreaTaskThreads());
    ParallelForTiles(
        host, dstImage.Bounds(), dng_rect::OfSize(kTileSide, kTileSide), [&](const dng_rect& tile, uint32_t thread) {
          std::vector<Sample>& memory = scratch[thread];
          // The source square comes first and the output planes follow it.
          memory.resize(Square(kSrcSide) + Square(kTileSide) * planes);

          // The kernels' offsets were worked out for one row step, whatever the tile's width.
          dng_pixel_buffer src(SrcArea(tile), fSrcPlane, 1, kPixelType, PlanarConfiguration::kPlanar, memory.data());
          src.fRowStep = kSrcSide;
          dng_pixel_buffer dst(tile, 0, planes, kPixelType, PlanarConfiguration::kRowInterleaved,
                               &memory[Square(kSrcSide)]);

          // Beyond the edges the samples repeat by whole periods, so a site in the margin still
          // has the colour that the kernels expect there.
          srcImage.Get(src, EdgeOption::kRepeat, fPeriod.v, fPeriod.h);
          Interpolate(src, dst);
          dstImage.Put(dst);
        });
  }

 private:
  static constexpr bool kIsFloat = std::is_floating_point_v<Sample>;
  static constexpr PixelType kPixelType = kIsFloat ? PixelType::kFloat : PixelType::kUint16;

  static InterpolationTaps<Sample> TapsOf(const dng_cfa_bilinear_kernel& kernel) {
    const auto count = static_cast<uint32_t>(kernel.fOffsets.size());
    if constexpr (kIsFloat) {
      return {count, kernel.fOffsets.data(), kernel.fWeights32.data()};
    } else {
      return {count, kernel.fOffsets.data(), kernel.fWeights16.data()};
    }
  }

  dng_rect SrcArea(const dng_rect& tile) const {
    // The last row and column are shifted as inclusive positions and then made exclusive again.
    // With a shift of 1, output rows 3 to 7 (t = 3, b = 8) need the sites 1 to 3, so the result
    // has t = 1 and b = 4.
    const dng_rect sites(tile.t >> fShift.v, tile.l >> fShift.h, ((tile.b - 1) >> fShift.v) + 1,
                         ((tile.r - 1) >> fShift.h) + 1);
    return sites.Padded(fPeriod.v, fPeriod.h);
  }

  void Interpolate(const dng_pixel_buffer& src, dng_pixel_buffer& dst) const {
    const dng_rect& area = dst.Area();
    for (int32_t row = area.t; row < area.b; ++row) {
      // With a shift of 1, output rows 4 and 5 both start from sensor row 2; only their phases
      // tell them apart.
      const Sample* in = src.Pixel<Sample>(row >> fShift.v, area.l >> fShift.h, fSrcPlane);
      for (uint32_t plane = 0; plane < fTaps.size(); ++plane) {
        const dng_point size = fPatterns[plane].fSize;
        // Kernels are stored row by row: for a pattern of 4 by 4, output row 6 has phase 2 and
        // takes the kernels 8 to 11.
        const auto phases = std::span(fTaps[plane]).subspan(FloorModulo(row, size.v) * size.h, size.h);
        const std::span<Sample> out(dst.Pixel<Sample>(row, area.l, plane), area.W());
        if constexpr (kIsFloat) {
          gReferenceKernels.InterpolateRow32(in, out, phases, FloorModulo(area.l, size.h), fShift.h);
        } else {
          gReferenceKernels.InterpolateRow16(in, out, phases, FloorModulo(area.l, size.h), fShift.h);
        }
      }
    }
  }

  // Counted in sensor sites, whereas the size of a pattern counts output pixels.
  dng_point fPeriod;
  dng_point fShift;  ///< From output positions to sensor sites.
  uint32_t fSrcPlane;
  std::vector<dng_cfa_bilinear_pattern> fPatterns;
  std::vector<std::vector<InterpolationTaps<Sample>>> fTaps;  ///< Views of fPatterns.
};

}  // namespace

void dng_mosaic_info::InterpolateGeneric(dng_host& host, dng_negative&, const dng_image& src, dng_image& dst,
                                         uint32_t srcPlane) const {
  if (dst.GetPixelType() == PixelType::kUint16) {
    dng_cfa_bilinear_interpolator<uint16_t>(*this, srcPlane).Run(host, src, dst);
  } else {
    dng_cfa_bilinear_interpolator<float>(*this, srcPlane).Run(host, src, dst);
  }
}
