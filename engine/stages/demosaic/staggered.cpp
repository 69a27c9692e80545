#include "stages/demosaic/staggered.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

#include "foundation/core/scalar.h"
#include "foundation/image/image.h"
#include "foundation/math/curves.h"
#include "kernels/color/table.h"
#include "kernels/mosaic/staggered.h"
#include "render/pipe/image_stages.h"
#include "render/pipe/pipe.h"

namespace {

constexpr uint32_t kColors = 3;
constexpr dng_point kPeriod = {2, 4};
constexpr int32_t kMaxLevel = 65535;

/// A sample of `plane`, addressed by the buffer's own coordinates.
const uint16_t* In(const zv_pipe_buffer_16& buffer, uint32_t plane, int32_t row, int32_t col) {
  return buffer.Pixel<uint16_t>(row, col, plane);
}
uint16_t* Out(zv_pipe_buffer_16& buffer, uint32_t plane, int32_t row, int32_t col) {
  return buffer.Pixel<uint16_t>(row, col, plane);
}

template <size_t kRows>
RowWindow<uint16_t, kRows> Window(const zv_pipe_buffer_16& buffer, uint32_t plane, int32_t row, int32_t col) {
  RowWindow<uint16_t, kRows> window;
  for (size_t k = 0; k < kRows; ++k)
    window.fRows[k] = In(buffer, plane, row + static_cast<int32_t>(k) - static_cast<int32_t>(kRows / 2), col);
  return window;
}

constexpr int32_t RoundDownTo4(int32_t x) { return x - FloorModulo(x, 4); }
constexpr int32_t RoundUpTo4(int32_t x) { return RoundDownTo4(x + 3); }

constexpr zv_stage_traits Interpolator() {
  return {.fPlanes = kColors, .fSupports16 = Samples16::kUnsigned, .fInPlace = false};
}

/// The steps of the full interpolation, in their order. Each needs the rows around its own, and the columns, that the
/// steps before it have produced: the step at `fRows` works on the source rows that lie that many rows inside the
/// tile, and on the columns that lie `fColumns` inside it.
struct Reach {
  int32_t fRows;
  int32_t fColumns;
};
constexpr Reach kRepair = {2, 4};
constexpr Reach kDiagonals = {3, 6};
constexpr Reach kRefine = {5, 10};
constexpr Reach kCandidates = {6, 12};
constexpr Reach kVotes = {7, 14};
constexpr Reach kBlend = {8, 16};
constexpr Reach kSplit = {9, 18};
constexpr Reach kSmooth = {10, 20};
constexpr Reach kSharpen = {11, 22};

/// Where the logarithmic steps between the two tables differ by 2000, a direction is flatter.
constexpr int32_t kRefineThreshold = 2000;

// The scratch planes of the source rows.
enum SourcePlane : uint32_t {
  kRepaired,
  kFallingEstimate,
  kRisingEstimate,
  kFirstGreen,
  kSecondGreen,
  // The first candidate's red and blue, then the second's.
  kFirstRed,
  kFirstBlue,
  kSecondRed,
  kSecondBlue,
  // Luma and the two chroma planes of each candidate.
  kFirstLuma,
  kSecondLuma = kFirstLuma + 3,
  kVotePlane = kSecondLuma + 3,
  kBlended,  ///< Red, green and blue, linear again.
  kSourcePlanes = kBlended + kColors,
};

/// The full interpolation: estimates the missing colours twice, along the falling and along the rising diagonal,
/// votes between the two where they disagree, and then makes two rows of each, smoothing and sharpening them.
/// All steps but the first and last work on logarithmic levels.
class zv_fuji_interpolator final : public zv_pipe_stage {
 public:
  explicit zv_fuji_interpolator(bool sharpens) : zv_pipe_stage(Interpolator()), fSharpens(sharpens) {
    fEncode.resize(kMaxLevel + 1);
    fDecode.resize(kMaxLevel + 1);
    for (int32_t level = 0; level <= kMaxLevel; ++level) {
      const double x = double(level) / kMaxLevel;
      fEncode[size_t(level)] = static_cast<uint16_t>(std::lround(kMaxLevel * LogEncode100(x)));
      fDecode[size_t(level)] = static_cast<uint16_t>(std::clamp(std::lround(kMaxLevel * ExpDecode100(x)), 0L, 65535L));
    }
  }

  dng_rect SrcArea(const dng_rect& dstArea) const override {
    return {FloorDivide(dstArea.t, 2) - kSharpen.fRows, RoundDownTo4(dstArea.l) - kSharpen.fColumns,
            FloorDivide(dstArea.b + 1, 2) + kSharpen.fRows, RoundUpTo4(dstArea.r) + kSharpen.fColumns};
  }

  dng_point SrcTileSize(dng_point dstTileSize, const dng_rect&) const override {
    return {dstTileSize.v / 2 + 1 + 2 * kSharpen.fRows, dstTileSize.h + 6 + 2 * kSharpen.fColumns};
  }

  dng_rect DirtyArea(const dng_rect& srcArea) const override {
    return {2 * (srcArea.t - kSharpen.fRows), srcArea.l - kSharpen.fColumns, 2 * (srcArea.b + kSharpen.fRows),
            srcArea.r + kSharpen.fColumns};
  }

  void Process16(zv_pipe_worker& worker, zv_pipe_buffer_16& src, zv_pipe_buffer_16& dst) override {
    const dng_rect& tile = src.Area();
    for (int32_t row = tile.t; row < tile.b; ++row) {
      uint16_t* samples = Out(src, 0, row, tile.l);
      gTableKernels.MapTable16(samples, samples, tile.W(), fEncode.data());
    }
    zv_pipe_buffer_16 planes = worker.Scratch16(tile, kSourcePlanes, /*isSigned=*/false);
    Estimate(src, planes);
    Blend(planes);

    const dng_rect doubled(2 * (tile.t + kSplit.fRows), tile.l, 2 * (tile.b - kSplit.fRows), tile.r);
    zv_pipe_buffer_16 split = worker.Scratch16(doubled, kColors, /*isSigned=*/false);
    zv_pipe_buffer_16 smooth = worker.Scratch16(doubled, kColors, /*isSigned=*/false);
    SplitRows(planes, split);
    Finish(split, smooth, dst);
  }

 private:
  static dng_rect Inside(const dng_rect& tile, Reach reach) { return tile.Padded(-reach.fRows, -reach.fColumns); }

  /// The two candidates, from the samples cleared of defects.
  static void Estimate(const zv_pipe_buffer_16& src, zv_pipe_buffer_16& planes) {
    const dng_rect& tile = src.Area();
    const auto forRows = [&](Reach reach, auto body) {
      const dng_rect area = Inside(tile, reach);
      for (int32_t row = area.t; row < area.b; ++row) body(row, area.l, uint32_t(area.W()));
    };
    forRows(kRepair, [&](int32_t row, int32_t col, uint32_t count) {
      gStaggeredMosaicKernels.StaggeredDefectRepair16(Window<5>(src, 0, row, col), Out(planes, kRepaired, row, col),
                                                      count);
    });
    forRows(kDiagonals, [&](int32_t row, int32_t col, uint32_t count) {
      gStaggeredMosaicKernels.StaggeredDiagonalEstimates16(
          Window<3>(planes, kRepaired, row, col),
          {Out(planes, kFallingEstimate, row, col), Out(planes, kRisingEstimate, row, col)}, count);
    });
    forRows(kRefine, [&](int32_t row, int32_t col, uint32_t count) {
      gStaggeredMosaicKernels.StaggeredDirectionalRefine16(Window<5>(planes, kFallingEstimate, row, col),
                                                           Out(planes, kFirstGreen, row, col), count, kRefineThreshold);
      gStaggeredMosaicKernels.StaggeredDirectionalRefine16(
          Window<5>(planes, kRisingEstimate, row, col), Out(planes, kSecondGreen, row, col), count, kRefineThreshold);
    });
    forRows(kCandidates, [&](int32_t row, int32_t col, uint32_t count) {
      // Red lies at columns 4k of even rows, and the kernel counts its columns from the first one.
      const bool firstIsRed = IsEvenRow(row) == (FloorModulo(col, 4) == 0);
      gStaggeredMosaicKernels.StaggeredColorEstimates16(
          {Window<3>(planes, kRepaired, row, col), Window<3>(planes, kFirstGreen, row, col),
           Window<3>(planes, kSecondGreen, row, col)},
          {Out(planes, kFirstRed, row, col), Out(planes, kSecondRed, row, col), Out(planes, kFirstBlue, row, col),
           Out(planes, kSecondBlue, row, col)},
          count, firstIsRed);
      for (const auto& [red, green, blue, luma] : {std::array{kFirstRed, kFirstGreen, kFirstBlue, kFirstLuma},
                                                   std::array{kSecondRed, kSecondGreen, kSecondBlue, kSecondLuma}}) {
        gStaggeredMosaicKernels.RGBToLumaChroma16(
            {In(planes, red, row, col), In(planes, green, row, col), In(planes, blue, row, col)},
            {Out(planes, luma, row, col), Out(planes, luma + 1, row, col), Out(planes, luma + 2, row, col)}, count);
      }
    });
    forRows(kVotes, [&](int32_t row, int32_t col, uint32_t count) {
      std::array<RowWindow<uint16_t, 3>, 6> candidates;
      for (uint32_t k = 0; k < 6; ++k) candidates[k] = Window<3>(planes, kFirstLuma + k, row, col);
      gStaggeredMosaicKernels.StaggeredDirectionVotes16(candidates, Out(planes, kVotePlane, row, col), count);
    });
  }

  /// The candidates blended by the votes, and back to linear levels.
  void Blend(zv_pipe_buffer_16& planes) const {
    const dng_rect area = Inside(planes.Area(), kBlend);
    for (int32_t row = area.t; row < area.b; ++row) {
      const int32_t col = area.l;
      const auto count = uint32_t(area.W());
      std::array<uint16_t*, kColors> blended;
      for (uint32_t k = 0; k < kColors; ++k) blended[k] = Out(planes, kBlended + k, row, col);
      gStaggeredMosaicKernels.StaggeredVoteBlend16(
          {In(planes, kFirstRed, row, col), In(planes, kFirstGreen, row, col), In(planes, kFirstBlue, row, col)},
          {In(planes, kSecondRed, row, col), In(planes, kSecondGreen, row, col), In(planes, kSecondBlue, row, col)},
          Window<3>(planes, kVotePlane, row, col), blended, count);
      for (uint16_t* samples : blended) gTableKernels.MapTable16(samples, samples, count, fDecode.data());
    }
  }

  /// Each source row gives the rows 2 r and 2 r + 1, in which the even and the odd columns keep their samples.
  static void SplitRows(const zv_pipe_buffer_16& planes, zv_pipe_buffer_16& split) {
    const dng_rect area = Inside(planes.Area(), kSplit);
    for (int32_t row = area.t; row < area.b; ++row) {
      for (uint32_t k = 0; k < kColors; ++k) {
        gStaggeredMosaicKernels.StaggeredRowSplit16(
            Window<3>(planes, kBlended + k, row, area.l),
            {Out(split, k, 2 * row, area.l), Out(split, k, 2 * row + 1, area.l)}, uint32_t(area.W()), kMaxLevel);
      }
    }
  }

  void Finish(const zv_pipe_buffer_16& split, zv_pipe_buffer_16& smooth, zv_pipe_buffer_16& dst) const {
    const dng_rect& tile = split.Area();
    const dng_rect smoothed = tile.Padded(-2 * (kSmooth.fRows - kSplit.fRows), -(kSmooth.fColumns - kSplit.fColumns));
    for (int32_t row = smoothed.t; row < smoothed.b; ++row) {
      for (uint32_t k = 0; k < kColors; ++k) {
        gStaggeredMosaicKernels.Binomial3x3Smooth16(Window<3>(split, k, row, smoothed.l),
                                                    Out(smooth, k, row, smoothed.l), uint32_t(smoothed.W()));
      }
    }
    const dng_rect& area = dst.Area();
    for (int32_t row = area.t; row < area.b; ++row) {
      for (uint32_t k = 0; k < kColors; ++k) {
        uint16_t* to = Out(dst, k, row, area.l);
        if (fSharpens) {
          gStaggeredMosaicKernels.LaplacianSharpen16(Window<3>(smooth, k, row, area.l), to, uint32_t(area.W()),
                                                     kMaxLevel);
        } else {
          std::copy_n(In(smooth, k, row, area.l), area.W(), to);
        }
      }
    }
  }

  static bool IsEvenRow(int32_t row) { return FloorModulo(row, 2) == 0; }

  bool fSharpens;
  std::vector<uint16_t> fEncode;
  std::vector<uint16_t> fDecode;
};

uint16_t Average(int32_t a, int32_t b) { return static_cast<uint16_t>((a + b + 1) >> 1); }

/// Each pixel from the two source rows at its own and below it, and the five columns from twice its own.
class zv_fast_fuji_1by2 final : public zv_pipe_stage {
 public:
  zv_fast_fuji_1by2() : zv_pipe_stage(Interpolator()) {}

  dng_rect SrcArea(const dng_rect& dstArea) const override {
    return {dstArea.t, 2 * dstArea.l, dstArea.b + 1, 2 * dstArea.r + 1};
  }
  dng_point SrcTileSize(dng_point dstTileSize, const dng_rect&) const override {
    return {dstTileSize.v + 1, 2 * dstTileSize.h + 1};
  }
  dng_rect DirtyArea(const dng_rect& srcArea) const override {
    return {srcArea.t - 1, FloorDivide(srcArea.l - 2, 2), srcArea.b, FloorDivide(srcArea.r + 1, 2) + 1};
  }

  void Process16(zv_pipe_worker&, zv_pipe_buffer_16& src, zv_pipe_buffer_16& dst) override {
    const dng_rect& area = dst.Area();
    for (int32_t row = area.t; row < area.b; ++row) {
      const bool evenRow = FloorModulo(row, 2) == 0;
      const int32_t evenSource = evenRow ? row : row + 1;
      const int32_t oddSource = evenRow ? row + 1 : row;
      for (int32_t col = area.l; col < area.r; ++col) {
        const int32_t base = 2 * col;
        const uint16_t* even = In(src, 0, evenSource, base);
        const uint16_t* odd = In(src, 0, oddSource, base);
        // Red lies at columns 4k of even rows and 4k + 2 of odd ones; blue the other way round.
        const int32_t first = FloorModulo(col, 2) == 0 ? 0 : 2;
        *Out(dst, 0, row, col) = Average(even[first], odd[2 - first]);
        *Out(dst, 1, row, col) = In(src, 0, row, base)[1];
        *Out(dst, 2, row, col) = Average(even[2 - first], odd[first]);
      }
    }
  }
};

/// Each pixel from one cell of 2 x 4: its red, the mean of its four greens, its blue.
class zv_fast_fuji_2by4 final : public zv_pipe_stage {
 public:
  zv_fast_fuji_2by4() : zv_pipe_stage(Interpolator()) {}

  dng_rect SrcArea(const dng_rect& dstArea) const override {
    return {2 * dstArea.t, 4 * dstArea.l, 2 * dstArea.b, 4 * dstArea.r};
  }
  dng_point SrcTileSize(dng_point dstTileSize, const dng_rect&) const override {
    return {2 * dstTileSize.v, 4 * dstTileSize.h};
  }
  dng_rect DirtyArea(const dng_rect& srcArea) const override {
    return {FloorDivide(srcArea.t, 2), FloorDivide(srcArea.l, 4), FloorDivide(srcArea.b + 1, 2),
            FloorDivide(srcArea.r + 3, 4)};
  }

  void Process16(zv_pipe_worker&, zv_pipe_buffer_16& src, zv_pipe_buffer_16& dst) override {
    const dng_rect& area = dst.Area();
    for (int32_t row = area.t; row < area.b; ++row) {
      for (int32_t col = area.l; col < area.r; ++col) {
        const uint16_t* r = In(src, 0, 2 * row, 4 * col);
        const uint16_t* p = In(src, 0, 2 * row + 1, 4 * col);
        *Out(dst, 0, row, col) = Average(r[0], p[2]);
        *Out(dst, 1, row, col) = static_cast<uint16_t>((p[1] + p[3] + r[1] + r[3] + 2) >> 2);
        *Out(dst, 2, row, col) = Average(r[2], p[0]);
      }
    }
  }
};

template <typename Stage, typename... Args>
void Run(std::string_view name, dng_host& host, const dng_image& src, dng_image& dst, uint32_t srcPlane,
         Args&&... args) {
  zv_pipe pipe(name);
  AppendStage_GetMosaic(pipe, src, srcPlane, 1, kPeriod);
  pipe.Append<Stage>(std::forward<Args>(args)...);
  AppendStage_PutImage(pipe, dst);
  pipe.PrepareAndRun(host, dst.Bounds(), BufferType::k16);
}

}  // namespace

void RunFujiInterpolator(dng_host& host, const dng_image& src, dng_image& dst, uint32_t srcPlane) {
  Run<zv_fuji_interpolator>("zv_fuji_interpolator", host, src, dst, srcPlane, srcPlane == 0);
}

void RunFastFuji1by2(dng_host& host, const dng_image& src, dng_image& dst, uint32_t srcPlane) {
  Run<zv_fast_fuji_1by2>("zv_fast_fuji_1by2", host, src, dst, srcPlane);
}

void RunFastFuji2by4(dng_host& host, const dng_image& src, dng_image& dst, uint32_t srcPlane) {
  Run<zv_fast_fuji_2by4>("zv_fast_fuji_2by4", host, src, dst, srcPlane);
}
