/*
 * Resamples an image radially, with a table per plane that gives the source distance as a multiple
 * of the output distance. The constructor checks the parameters and fixes the centre and the
 * radius scale; BuildRatioTables then checks the curve, fills the tables and prepares the filter
 * weights. Area and tile queries as well as both processing paths read these, so the tables have
 * to be built before the stage joins a pipe. Radii are measured in a frame stretched to square
 * pixels, while positions stay in real pixels.
 */
#include "geometry/warp/radial_warp_stage.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <memory>

#include "foundation/core/safe_arithmetic.h"
#include "foundation/core/scalar.h"
#include "foundation/host/host.h"
#include "foundation/resample/weights.h"
#include "kernels/geometry/warp.h"
#include "negative/negative.h"
#include "negative/opcodes/warp_params.h"
#include "render/pipe/pipe.h"
#include "render/resample/kernels.h"

namespace {

// The tables hold the ratio at kTableSize samples of the squared radius over 0..1, the last one at 1.
constexpr uint32_t kTableSize = 8192;
constexpr int32_t kLastIndex = kTableSize - 1;
constexpr double kSampleStep = 1.0 / kLastIndex;
constexpr double kSmallestRatio = 0.001;

/// The whole number below (or above) a source position; one that no int32 holds counts as the smallest.
int32_t EdgeIndex(double position, bool up) {
  constexpr double kLow = std::numeric_limits<int32_t>::min();
  constexpr double kHigh = std::numeric_limits<int32_t>::max();
  const double whole = up ? std::ceil(position) : std::floor(position);
  // NaN fails both comparisons as well, so the cast is reached only by values that fit.
  return whole >= kLow && whole <= kHigh ? static_cast<int32_t>(whole) : std::numeric_limits<int32_t>::min();
}

class zv_stage_radial_warp final : public zv_pipe_stage {
 public:
  zv_stage_radial_warp(const dng_rect& bounds, uint32_t planes, const dng_negative& negative,
                       const dng_warp_params_rectilinear& params)
      : zv_pipe_stage({.fPlanes = planes,
                       .fSupports16 = Samples16::kSigned,
                       .fSupports32 = true,
                       .fRangeMode = RangeMode::kAnyToAny,
                       .fInPlace = false}),
        fParams(params) {
    Require(planes != 0, "Too few planes.");
    Require(planes <= kMaxColorPlanes, "Too many planes.");
    Require(params.IsValidForNegative(negative), "Invalid warp parameters for this negative.");
    Require(params.IsTanNOPAll(), "zv_stage_radial_warp doesn't handle tangential warps.");

    // The centre for mapping is a whole pixel of the real frame. The optical centre (a, b) below
    // is in the stretched frame and serves only to find the greatest radius.
    fCentre = {RoundTo<int32_t>(bounds.t + bounds.H() * params.fCenter.v),
               RoundTo<int32_t>(bounds.l + bounds.W() * params.fCenter.h)};
    fAspect = 1 / negative.PixelAspectRatio();
    fAspect2 = fAspect * fAspect;
    // A pixel aspect of zero gives infinity here and is refused.
    Require(std::isfinite(fAspect2) && fAspect2 > 0, "Invalid warp parameters for this negative.");

    // The frame stretched to square pixels, and its optical centre (a, b).
    const auto height = SafeInt32SubChecked(bounds.b, bounds.t);
    Require(height.has_value(), "An area is too tall");
    const double stretchedBottom = bounds.t + RoundTo<int32_t>(*height * fAspect);
    const double a = bounds.t + (stretchedBottom - bounds.t) * params.fCenter.v;
    const double b = bounds.l + double(bounds.W()) * params.fCenter.h;
    // Distances to the farther edge on each axis; together they reach the farthest corner. A
    // centred 4000 by 3000 frame gives 1500 and 2000, a radius of 2500.
    fMaxDistance = {std::max(std::abs(bounds.t - a), std::abs(stretchedBottom - a)),
                    std::max(std::abs(bounds.l - b), std::abs(bounds.r - b))};
    const double radius = std::hypot(fMaxDistance.v, fMaxDistance.h);
    Require(radius > 0, "Empty warp area");
    // Turns a squared distance into a table index. With a radius of 2500, a pixel 1250 away gives
    // 2048, a quarter of the table. The farthest corner gives 8192, one past the end, so lookups
    // are held to kLastIndex.
    fTableScale = kTableSize / (radius * radius);

    // Planes beyond those given take the first one's coefficients; those given keep their own.
    fParams.PropagateToAllPlanes(planes);
  }

  void BuildRatioTables(dng_host& host) {
    // Here the samples are plain radii, unlike those of the tables. A radius that never falls
    // means the warp does not fold, which SrcArea relies on.
    for (uint32_t plane = 0; plane < fPlanes; ++plane) {
      double previous = -1;
      for (int32_t j = 0; j <= kLastIndex; ++j) {
        const double radius = fParams.Evaluate(plane, j * kSampleStep);
        // Written so that NaN fails too.
        if (!(radius >= 0 && radius >= previous)) ThrowDngError(kErrorNotImplemented);
        previous = radius;
      }
    }

    fWeights.Initialize(MakeBicubicKernelForScale(1), host.Allocator());
    for (uint32_t plane = 0; plane < fPlanes; ++plane) {
      fTables[plane] = host.Allocate(kTableSize * sizeof(float));
      float* table = fTables[plane]->Buffer<float>();
      for (int32_t k = 0; k <= kLastIndex; ++k) {
        const double ratio = fParams.EvaluateRatio(plane, k * kSampleStep);
        // NaN is refused here too, before it can enter a table.
        if (!(ratio > kSmallestRatio)) ThrowBadFormat("Bad ratio in zv_stage_radial_warp::BuildRatioTables");
        table[k] = static_cast<float>(std::clamp(ratio, fParams.MinRatio(), fParams.MaxRatio()));
        // Taken from the stored floats and over all planes, so SrcTileSize reckons with the values
        // that the lookups return.
        fMinRatio = std::min(fMinRatio, double(table[k]));
        fMaxRatio = std::max(fMaxRatio, double(table[k]));
      }
      fRatios[plane] = table;
      fIdentity[plane] = fParams.IsNOP(plane);
    }
  }

  /// Only the edges of the area are followed, which suffices for a warp that does not fold.
  dng_rect SrcArea(const dng_rect& area) const override {
    if (area.IsEmpty()) return {};
    int32_t top = std::numeric_limits<int32_t>::max(), left = top;
    int32_t bottom = std::numeric_limits<int32_t>::min(), right = bottom;
    for (uint32_t plane = 0; plane < fPlanes; ++plane) {
      // The whole edge is walked because a warped edge bows, and its outermost point may lie
      // between the corners. Top and bottom edges bound the rows, the sides bound the columns.
      for (int32_t col = area.l; col < area.r; ++col) {
        top = std::min(top, EdgeIndex(SourceOf(plane, area.t, col).v, false));
        bottom = std::max(bottom, EdgeIndex(SourceOf(plane, area.b - 1, col).v, true));
      }
      for (int32_t row = area.t; row < area.b; ++row) {
        left = std::min(left, EdgeIndex(SourceOf(plane, row, area.l).h, false));
        right = std::max(right, EdgeIndex(SourceOf(plane, row, area.r - 1).h, true));
      }
    }
    const auto held = [](int64_t x) { return SaturateTo<int32_t>(x); };
    // The filter reads this far around each position. The last index is inclusive and the
    // rectangle's end is not, hence the extra 1: rows 100 to 200 with a margin of 2 give 98 to
    // 203. The sums are 64-bit and saturate at the ends of int32.
    const int64_t margin = Margin();
    return {held(top - margin), held(left - margin), held(bottom + margin + 1), held(right + margin + 1)};
  }

  dng_point SrcTileSize(dng_point tile, const dng_rect&) const override {
    const auto side = [&](int32_t length, double maxDistance) {
      // Both ends of a tile may have different ratios, which adds their difference times the
      // distance from the centre. A length of 256 with ratios 0.95 to 1.05 at 2000 pixels needs
      // 268.8 + 200, so 469 before the margins.
      const double needed = std::ceil(length * fMaxRatio + (fMaxRatio - fMinRatio) * maxDistance);
      return TruncateTo<int32_t>(needed + 2 * Margin() + 1);
    };
    return {side(tile.v, fMaxDistance.v), side(tile.h, fMaxDistance.h)};
  }

  dng_rect DirtyArea(const dng_rect& srcArea) const override { return SrcArea(srcArea); }

  void Process16(zv_pipe_worker&, zv_pipe_buffer_16& src, zv_pipe_buffer_16& dst) override {
    std::array<const float*, kMaxColorPlanes> ratios{};
    // Identity planes get no table and are copied below instead, which keeps their samples free of
    // filtering. The 16-bit kernel therefore has to accept a null entry.
    for (uint32_t plane = 0; plane < fPlanes; ++plane) ratios[plane] = fIdentity[plane] ? nullptr : fRatios[plane];
    Resample(gWarpKernels.RadialWarp16, src, dst, ratios, fWeights.Weights16(0, 0));
    for (uint32_t plane = 0; plane < fPlanes; ++plane) {
      if (fIdentity[plane]) dst.CopyArea(src, dst.Area(), plane, 1);
    }
  }

  /// Every plane is resampled, the identity included, so that float results above 1 become 1 alike.
  void Process32(zv_pipe_worker&, zv_pipe_buffer_32& src, zv_pipe_buffer_32& dst) override {
    Resample(gWarpKernels.RadialWarp32, src, dst, fRatios, fWeights.Weights32(0, 0));
  }

 private:
  int32_t Margin() const { return static_cast<int32_t>(fWeights.Radius()); }

  /// The ratio of the plane at an offset from the centre, by the squared radius of the stretched frame.
  double Ratio(uint32_t plane, double dv, double dh) const {
    // Only the vertical offset is stretched, and it is squared, hence fAspect2. No root is needed,
    // since the table is indexed by squared radius.
    const double place = (dh * dh + dv * dv * fAspect2) * fTableScale;
    return fRatios[plane][std::min(RoundTo<int32_t>(place), kLastIndex)];
  }

  dng_point_real64 SourceOf(uint32_t plane, int32_t row, int32_t col) const {
    const double dv = row - fCentre.v;
    const double dh = col - fCentre.h;
    const double ratio = Ratio(plane, dv, dh);
    return {dv * ratio + fCentre.v, dh * ratio + fCentre.h};
  }

  template <typename Sample>
  void Resample(auto kernel, const zv_pipe_buffer& src, zv_pipe_buffer& dst,
                const std::array<const float*, kMaxColorPlanes>& ratios, const Sample* weights) const {
    const dng_rect& area = dst.Area();
    const auto step = static_cast<int32_t>(fWeights.Step());
    constexpr uint32_t kPhases = dng_resample_weights_2d::kPhases;
    // Windows lie step entries apart, and a full run of kPhases of them separates one row of
    // phases from the next.
    const WindowWeights<Sample> windows = {weights, fWeights.Width(), kPhases, step * int32_t(kPhases), step};
    // The area is relative to the centre because the ratio scales offsets from it. The kernel's
    // fAspect takes the squared aspect, as in Ratio. The offset adds the centre back and moves to
    // the filter's first sample: with a margin of 2 that is one pixel before the whole part of the
    // position.
    const RadialWarpParams params = {
        .fArea = area - fCentre,
        .fRatios = std::span(ratios).first(fPlanes),
        .fMaxRatioIndex = kLastIndex,
        .fRadiusScale = static_cast<float>(fTableScale),
        .fAspect = static_cast<float>(fAspect2),
        .fOffset = {float(fCentre.v + 1 - Margin()), float(fCentre.h + 1 - Margin())},
    };
    kernel({src.Stack<Sample>(src.Area().t, src.Area().l), src.Area()}, dst.Stack<Sample>(area.t, area.l), params,
           windows);
  }

  dng_warp_params_rectilinear fParams;
  dng_point fCentre;
  std::array<std::unique_ptr<dng_memory_block>, kMaxColorPlanes> fTables;
  // Points into the blocks that fTables owns.
  std::array<const float*, kMaxColorPlanes> fRatios{};
  std::array<bool, kMaxColorPlanes> fIdentity{};
  dng_resample_weights_2d fWeights;
  double fAspect = 1;
  double fAspect2 = 1;
  double fTableScale = 0;
  // These starting values give way to the first table entry.
  double fMinRatio = std::numeric_limits<float>::max();
  double fMaxRatio = -1;
  dng_point_real64 fMaxDistance;
};

}  // namespace

void AppendStage_RadialWarp(zv_pipe& pipe, dng_host& host, const dng_rect& bounds, uint32_t planes,
                            const dng_negative& negative, const dng_warp_params_rectilinear& params) {
  // The tables are built while the stage is still held here; after the move the pipe owns it, and
  // an exception before that leaves the pipe unchanged.
  auto stage = std::make_unique<zv_stage_radial_warp>(bounds, planes, negative, params);
  stage->BuildRatioTables(host);
  pipe.AppendStage(std::move(stage));
}
