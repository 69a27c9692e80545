/*
 * Merges S, the sensitive image, with R, the one that keeps the highlights, and leaves the result
 * in S. The entry points at the end fill a set of parameters and hand both images to
 * FujiMergeStage3, which fixes the order of the steps. R is scaled, colour-corrected and shifted
 * first, because S is then measured against R's final levels. That measurement yields a curve
 * applied to S and a factor x, and x must go unchanged to the merge, where it brings S back to R's
 * units. A picture that is almost wholly dark skips all of this and has S scaled down instead.
 */
#include "stages/demosaic/fuji_sr_merge.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <mutex>
#include <vector>

#include "foundation/core/errors.h"
#include "foundation/host/host.h"
#include "foundation/image/histogram.h"
#include "foundation/image/image.h"
#include "kernels/color/table.h"
#include "render/operations/statistics.h"
#include "render/pipe/image_stages.h"
#include "render/pipe/pipe.h"
#include "render/stages/matrix.h"
#include "render/stages/offset.h"
#include "stages/noise/rank_filters.h"

namespace {

// Where a pipe carries both images, S takes planes 0 to 2 and R planes 3 to 5, so R's plane is c +
// kColours.
constexpr uint32_t kColours = 3;
constexpr uint32_t kLevels = 65536;
constexpr double kWhite = 65535;

constexpr zv_stage_traits Traits16(uint32_t planes) {
  return {.fPlanes = planes, .fSupports16 = Samples16::kUnsigned, .fRangeMode = RangeMode::kUnitToUnit};
}

// Takes 64 bits so that the fixed-point products of the stages below reach the clamp without
// having overflowed.
uint16_t Clip16(int64_t value) { return static_cast<uint16_t>(std::clamp<int64_t>(value, 0, 65535)); }

/// Counts the pixels whose three planes all lie below a level.
class zv_stage_fuji_fraction_below final : public zv_pipe_stage {
 public:
  // The threshold is a fraction of white: 0.8 becomes level 52428.
  explicit zv_stage_fuji_fraction_below(double threshold)
      : zv_pipe_stage(Traits16(kColours)), fLevel(static_cast<uint32_t>(std::lround(threshold * kWhite))) {}

  // Counts in a local variable and adds to the shared atomics once per buffer, so workers do not
  // contend at every pixel.
  void Process16InPlace(zv_pipe_worker&, zv_pipe_buffer_16& buffer, const dng_rect& area) override {
    uint64_t dark = 0;
    for (int32_t row = area.t; row < area.b; ++row) {
      const uint16_t* p0 = buffer.Pixel<uint16_t>(row, area.l, 0);
      const uint16_t* p1 = buffer.Pixel<uint16_t>(row, area.l, 1);
      const uint16_t* p2 = buffer.Pixel<uint16_t>(row, area.l, 2);
      // One plane at or above the level is enough to make a pixel count as bright.
      for (uint32_t col = 0; col < area.W(); ++col) dark += p0[col] < fLevel && p1[col] < fLevel && p2[col] < fLevel;
    }
    fDark += dark;
    fSeen += area.PixelCount();
  }

  // Meaningful once the pipe has run, and to be read while the pipe that owns the stage still
  // exists.
  double Fraction() const { return fSeen == 0 ? 0 : double(fDark) / double(fSeen); }

 private:
  uint32_t fLevel;
  std::atomic<uint64_t> fDark = 0;
  std::atomic<uint64_t> fSeen = 0;
};

/// For each level of R, how often it occurs and the sum of the S samples beside it, over all colours.
class zv_stage_fuji_plot_sr final : public zv_pipe_stage {
 public:
  // Both tables belong to the caller, must outlive the run and need kLevels entries, since a
  // 16-bit sample indexes them without a check.
  zv_stage_fuji_plot_sr(std::vector<uint32_t>& counts, std::vector<uint64_t>& sums)
      : zv_pipe_stage(Traits16(2 * kColours)), fCounts(counts), fSums(sums) {}

  void Process16InPlace(zv_pipe_worker&, zv_pipe_buffer_16& buffer, const dng_rect& area) override {
    // Held for the whole buffer, because any two buffers may hit the same level of the shared
    // tables.
    const std::lock_guard lock(fMutex);
    for (int32_t row = area.t; row < area.b; ++row) {
      for (uint32_t c = 0; c < kColours; ++c) {
        const uint16_t* s = buffer.Pixel<uint16_t>(row, area.l, c);
        const uint16_t* r = buffer.Pixel<uint16_t>(row, area.l, c + kColours);
        for (uint32_t col = 0; col < area.W(); ++col) {
          ++fCounts[r[col]];
          // Needs 64 bits: 65538 samples at white would already overflow a 32-bit sum.
          fSums[r[col]] += s[col];
        }
      }
    }
  }

 private:
  std::mutex fMutex;
  std::vector<uint32_t>& fCounts;
  std::vector<uint64_t>& fSums;
};

class zv_stage_fuji_curve final : public zv_pipe_stage {
 public:
  // The table needs an entry for each of the 65536 levels, as the samples themselves are the
  // index.
  explicit zv_stage_fuji_curve(std::vector<uint16_t> table)
      : zv_pipe_stage(Traits16(kColours)), fTable(std::move(table)) {}

  void Process16InPlace(zv_pipe_worker&, zv_pipe_buffer_16& buffer, const dng_rect& area) override {
    for (int32_t row = area.t; row < area.b; ++row) {
      for (uint32_t c = 0; c < kColours; ++c) {
        uint16_t* samples = buffer.Pixel<uint16_t>(row, area.l, c);
        gTableKernels.MapTable16(samples, samples, area.W(), fTable.data());
      }
    }
  }

 private:
  std::vector<uint16_t> fTable;
};

/// S scaled by x where it is well exposed; above 0xC000 a blend towards R that grows with S, for the samples where R
/// is the brighter, until R alone is taken.
class zv_stage_fuji_merge_sr final : public zv_pipe_stage {
 public:
  // Sets up the fixed-point terms: fK is x in 8.8, fE is half of 1 / x in 8.8, and fC is level
  // 49151, the last below the blend, in R's units. With x = 0.0625 they are 16, 2048 and 3071. x
  // must be above 0 because of the division.
  explicit zv_stage_fuji_merge_sr(double x)
      : zv_pipe_stage(Traits16(kColours)),
        fK(std::lround(256 * x)),
        fE(static_cast<int64_t>(128 / x + 0.5)),
        fC((fK * 49151) >> 8) {}

  void Process16InPlace(zv_pipe_worker&, zv_pipe_buffer_16& buffer, const dng_rect& area) override {
    constexpr int64_t kBlendStart = 0xC000;
    for (int32_t row = area.t; row < area.b; ++row) {
      for (uint32_t c = 0; c < kColours; ++c) {
        uint16_t* s = buffer.Pixel<uint16_t>(row, area.l, c);
        const uint16_t* r = buffer.Pixel<uint16_t>(row, area.l, c + kColours);
        for (uint32_t col = 0; col < area.W(); ++col) s[col] = Clip16(Merge(s[col], r[col], kBlendStart));
      }
    }
  }

 private:
  // Works in R's units, into which sx brings S. With x = 0.0625, s = 57344 and r = 3600, sx is
  // 3584, g is 20618 of 32768, and the result is 3594.
  int64_t Merge(int64_t s, int64_t r, int64_t blendStart) const {
    const int64_t sx = (fK * s + 128) >> 8;
    // Past this line r > sx >= fC holds, so neither term of the weight below can be negative.
    if (s < blendStart || sx >= r) return sx;
    // 25165312 is 512 * 49151, so S adds 2 to the weight for each level above 49151, and R adds
    // half of its own excess, counted in S levels.
    const int64_t g = ((r - fC) * fE + 512 * s - 25165312) >> 8;
    // S at white reaches 32768 by its own term, so a clipped S gives way fully to a brighter R.
    // The test also keeps the weight below 1 in the next line.
    if (g >= 32768) return r;
    return sx + (((r - sx) * g + 16384) >> 15);
  }

  int64_t fK;
  int64_t fE;
  int64_t fC;
};

class zv_stage_fuji_scale final : public zv_pipe_stage {
 public:
  explicit zv_stage_fuji_scale(double factor) : zv_pipe_stage(Traits16(kColours)), fFactor(std::lround(256 * factor)) {}

  void Process16InPlace(zv_pipe_worker&, zv_pipe_buffer_16& buffer, const dng_rect& area) override {
    for (int32_t row = area.t; row < area.b; ++row) {
      for (uint32_t c = 0; c < kColours; ++c) {
        uint16_t* samples = buffer.Pixel<uint16_t>(row, area.l, c);
        for (uint32_t col = 0; col < area.W(); ++col) samples[col] = Clip16((fFactor * samples[col] + 128) >> 8);
      }
    }
  }

 private:
  int64_t fFactor;
};

/// Smooths the shadows of R, where its few photons leave it noisy: a blend towards its 3 x 3 mean whose weight grows
/// from 0 at level 8192 to 1 at black.
class zv_stage_fuji_smooth_r final : public zv_pipe_stage {
 public:
  // Reads a margin of one pixel on each side and so cannot work in place: a row already smoothed
  // would feed into the next one.
  zv_stage_fuji_smooth_r()
      : zv_pipe_stage({.fPlanes = kColours,
                       .fSupports16 = Samples16::kSigned,
                       .fRangeMode = RangeMode::kUnitToUnit,
                       .fInPlace = false,
                       .fMargin = {1, 1}}) {}

  void Process16(zv_pipe_worker&, zv_pipe_buffer_16& src, zv_pipe_buffer_16& dst) override {
    constexpr int32_t kSmoothBelow = -24576;  ///< Level 8192, signed.
    const dng_rect& area = dst.Area();
    for (uint32_t c = 0; c < kColours; ++c) {
      for (int32_t row = area.t; row < area.b; ++row) {
        // The three pointers start one column to the left of the output, so index i + 1 is the
        // pixel being written.
        const int16_t* up = src.Pixel<int16_t>(row - 1, area.l - 1, c);
        const int16_t* mid = src.Pixel<int16_t>(row, area.l - 1, c);
        const int16_t* down = src.Pixel<int16_t>(row + 1, area.l - 1, c);
        int16_t* out = dst.Pixel<int16_t>(row, area.l, c);
        for (uint32_t i = 0; i < area.W(); ++i) {
          const int32_t s = mid[i + 1];
          // Weights of 4 for the centre, 2 for the sides and 1 for the corners add up to 16; the 8
          // rounds before the shift.
          const int32_t n = (4 * s + 2 * (mid[i] + mid[i + 2] + up[i + 1] + down[i + 1]) + up[i] + up[i + 2] + down[i] +
                             down[i + 2] + 8) >>
                            4;
          // The mean, not the sample, decides the weight, so a lone bright speck in a shadow is
          // still pulled down. A mean at level 4096 gives a weight of one half: a sample at 4352
          // beside it becomes 4224.
          out[i] = static_cast<int16_t>(n < kSmoothBelow ? s + (((n - s) * (kSmoothBelow - n) + 4096) >> 13) : s);
        }
      }
    }
  }
};

void RunPipe(dng_host& host, zv_pipe& pipe, const dng_rect& area) { pipe.PrepareAndRun(host, area); }

/// The x with a x^2 + b x = v, on the rising side of the curve.
double CurveInverse(double a, double b, double v) {
  // Without a bend the curve is a line, and the formula below would divide by zero; b must not be
  // 0 here. For a = -4, b = 12 and v = 5 the root is 8 and the result 0.5. Where a < 0 and v lies
  // above the peak, the max() holds the root at 0 and gives the peak's position.
  if (a == 0) return v / b;
  return (std::sqrt(std::max(0.0, 4 * a * v + b * b)) - b) / (2 * a);
}

/// The ratio of S to R for the levels of R at which S is still linear: a weighted fit of g = e x through the origin.
double MeasureRatio(const std::vector<double>& x, const std::vector<double>& g, const std::vector<double>& w,
                    const zv_fuji_sr_params& params) {
  // Beyond this level of R, S would exceed the fit limit even at the smallest ratio. A limit of
  // 0.25 and a minimum of 6 give level 2731.
  const auto last = static_cast<size_t>(std::lround(params.fLinearFitLimit / params.fRatioMinimum * kWhite));
  double gg = 0;
  double gx = 0;
  for (size_t r = 0; r <= std::min(last, x.size() - 1); ++r) {
    // Skips levels of R that never occur, and those where the mean of S has left the linear part.
    if (w[r] == 0 || g[r] > params.fLinearFitLimit) continue;
    // The quotient gg / gx is the fit that takes S as exact and measures the error along R.
    gg += w[r] * g[r] * g[r];
    gx += w[r] * g[r] * x[r];
  }
  // No usable level, or nothing but black ones: the default ratio is returned as it is, without
  // the clamp.
  if (gx <= 0) return params.fDefaultRatio;
  return std::clamp(gg / gx, params.fRatioMinimum, params.fRatioMaximum);
}

}  // namespace

double FujiFractionBelow(dng_host& host, const dng_image& image, double threshold) {
  zv_pipe pipe("FujiFractionBelow");
  AppendStage_GetImage(pipe, image, kColours);
  const auto& stage = pipe.Append<zv_stage_fuji_fraction_below>(threshold);
  RunPipe(host, pipe, image.Bounds());
  return stage.Fraction();
}

void FujiScaleS(dng_host& host, dng_image& s, double factor) {
  zv_pipe pipe("FujiScaleS");
  AppendStage_GetImage(pipe, s, kColours);
  pipe.Append<zv_stage_fuji_scale>(factor);
  AppendStage_PutImage(pipe, s);
  RunPipe(host, pipe, s.Bounds());
}

// May put a new image into `r`, so a reference to the old one must not be kept across the call.
void FujiProcessR(dng_host& host, std::unique_ptr<dng_image>& r, const zv_fuji_sr_params& params) {
  constexpr int32_t kMedianRadius = 2;
  constexpr double kMedianAmount = 25.0 / 4096;
  const double brightest = FindMaxValue(host, *r, r->Bounds(), 0, 1) / double(PixelRange(r->GetPixelType()));
  // The floor limits the gain and rules out a division by zero: with 0.9, a brightest sample of
  // 0.6 gives 1.11 and not 1.67.
  const double scale = 1 / std::max(params.fRFloor, brightest);
  const dng_point offset(params.fROffsetRows, params.fROffsetCols);

  zv_pipe pipe("FujiProcessR");
  AppendStage_GetImage(pipe, *r, kColours);
  // Comes before the scaling, so the smoothing's level of 8192 refers to R as it was demosaiced.
  if (params.fRSmoothing) {
    const int32_t radii[kColours] = {kMedianRadius, kMedianRadius, kMedianRadius};
    const double amounts[kColours] = {kMedianAmount, kMedianAmount, kMedianAmount};
    AppendStage_Median(pipe, radii, amounts);
    pipe.Append<zv_stage_fuji_smooth_r>();
  }
  AppendStage_Matrix3by3(pipe, scale * params.fColorMatrix);
  AppendStage_Offset(pipe, offset, kColours);
  // Stages that read neighbours cannot write into the image they read.
  const bool moves = params.fRSmoothing || offset != dng_point();
  std::unique_ptr<dng_image> moved = moves ? host.Make_dng_image(r->Bounds(), kColours, r->GetPixelType()) : nullptr;
  AppendStage_PutImage(pipe, moves ? *moved : *r);
  RunPipe(host, pipe, r->Bounds());
  // Waits for the run to end, since the pipe reads from the old image until then.
  if (moved) r = std::move(moved);
}

// Expects R as FujiProcessR leaves it. Plots the mean of S for each level of R, fits a curve to
// that, and maps S through the curve's inverse.
double FujiLinearizeS(dng_host& host, dng_image& s, const dng_image& r, const zv_fuji_sr_params& params) {
  std::vector<uint32_t> counts(kLevels);
  std::vector<uint64_t> sums(kLevels);
  {
    zv_pipe pipe("FujiLinearizeS-PlotSR");
    AppendStage_GetTwoImages(pipe, s, r);
    pipe.Append<zv_stage_fuji_plot_sr>(counts, sums);
    RunPipe(host, pipe, s.Bounds());
  }
  std::vector<double> x(kLevels);
  std::vector<double> g(kLevels);
  std::vector<double> w(kLevels);
  for (uint32_t level = 0; level < kLevels; ++level) {
    x[level] = level / kWhite;
    // Levels that do not occur keep a weight of 0, which removes them from every sum below.
    if (counts[level] == 0) continue;
    g[level] = double(sums[level]) / counts[level] / kWhite;
    // The square root keeps a large flat area from ruling the fit: 10000 samples at one level
    // weigh 100 times as much as a single one, not 10000 times.
    w[level] = std::sqrt(double(counts[level]));
  }
  const double e = MeasureRatio(x, g, w, params);

  // S = a x^2 + b x, by weighted least squares through the origin.
  const auto last = std::min<size_t>(kLevels - 1, size_t(std::lround(params.fCurveLimit / e * kWhite)));
  // The sums of the normal equations s4 a + s3 b = t2 and s3 a + s2 b = t1, which the determinants
  // below solve.
  double s4 = 0, s3 = 0, s2 = 0, t2 = 0, t1 = 0;
  for (size_t level = 1; level <= last; ++level) {
    const double v = x[level];
    s4 += w[level] * v * v * v * v;
    s3 += w[level] * v * v * v;
    s2 += w[level] * v * v;
    t2 += w[level] * v * v * g[level];
    t1 += w[level] * v * g[level];
  }
  double a = 0;
  double b = 0;
  const double determinant = s4 * s2 - s3 * s3;
  if (determinant != 0) {
    a = (t2 * s2 - s3 * t1) / determinant;
    b = (s4 * t1 - s3 * t2) / determinant;
  }
  // A usable curve flattens towards white (a < 0) and starts with a plausible slope. Anything
  // else, NaN included because the tests are negated, falls back to a line through the origin with
  // a clamped slope.
  if (determinant == 0 || !(a < 0) || !(b >= params.fRatioMinimum && b <= params.fRatioMaximum)) {
    a = 0;
    b = s2 == 0 ? params.fDefaultRatio : std::clamp(t1 / s2, params.fRatioMinimum, params.fRatioMaximum);
  }

  // Where the curve ends: at the curve limit, or before the slope falls too far.
  double xe = params.fCurveLimit / e;
  // The slope 2 a x + b has dropped to fSlopeFloor * b at this x. For a = -60, b = 12 and a floor
  // of 0.33 that is 0.067, ahead of the 0.075 that a limit of 0.9 and e = 12 give. A floor above 0
  // also keeps the end short of the peak, so the inverse stays unique.
  if (a != 0) xe = std::min(xe, (params.fSlopeFloor - 1) * b / (2 * a));
  double ue = a * xe * xe + b * xe;
  // The fitted curve may pass the limit earlier than e suggested; the end is then moved back to
  // where it meets the limit.
  if (params.fCurveLimit < ue) {
    xe = CurveInverse(a, b, params.fCurveLimit);
    ue = params.fCurveLimit;
  }

  std::vector<uint16_t> table(kLevels);
  for (uint32_t j = 0; j < kLevels; ++j) {
    const double v = j / kWhite;
    const double k = v >= ue ? xe : CurveInverse(a, b, v);
    // Dividing by xe stretches the result over the full range, and S at or above ue becomes white.
    // For a line with b = 12 and xe = 0.075, an S of 0.45 stands for R at 0.0375 and is stored as
    // half of white.
    table[j] = Clip16(std::lround(kWhite * k / xe));
  }
  zv_pipe pipe("FujiLinearizeS-Linearize");
  AppendStage_GetImage(pipe, s, kColours);
  pipe.Append<zv_stage_fuji_curve>(std::move(table));
  AppendStage_PutImage(pipe, s);
  RunPipe(host, pipe, s.Bounds());
  return xe;
}

// `x` has to be what FujiLinearizeS returned for the same S, as it undoes the division by xe
// there. The result is in R's units, so S no longer fills the range.
void FujiMergeSR(dng_host& host, dng_image& s, const dng_image& r, double x) {
  zv_pipe pipe("FujiMergeSR");
  AppendStage_GetTwoImages(pipe, s, r);
  pipe.Append<zv_stage_fuji_merge_sr>(x);
  AppendStage_PutImage(pipe, s);
  RunPipe(host, pipe, s.Bounds());
}

// The returned image is the `s` passed in, changed in place; `r` is freed when the call ends, or
// earlier if it is not needed.
std::unique_ptr<dng_image> FujiMergeStage3(dng_host& host, std::unique_ptr<dng_image> s, std::unique_ptr<dng_image> r,
                                           const zv_fuji_sr_params& params) {
  if (FujiFractionBelow(host, *s, params.fFractionThreshold) > params.fFractionLimit) {
    // Almost nothing is bright enough for R to add to.
    r.reset();
    // Brings S to about the level a merge would have given it, so that both ways out agree in
    // brightness.
    FujiScaleS(host, *s, 1 / params.fDefaultRatio);
    return s;
  }
  // Has to precede the next step, and `*r` has to be taken afterwards, since the image behind it
  // may have been replaced.
  FujiProcessR(host, r, params);
  const double x = FujiLinearizeS(host, *s, *r, params);
  FujiMergeSR(host, *s, *r, x);
  return s;
}

namespace {

// The tables below fill it by position, so swapping or inserting a double here would shift their
// values without an error.
struct KnownSensor {
  double fFractionThreshold;
  double fRFloor;
  bool fSmoothing;
  dng_point fOffset;
  double fRatio;
  double fLinearFitLimit;
  double fCurveLimit;
  dng_matrix fMatrix;
};

// Parameters not set here, such as the dark share and the ratio's range of 6 to 24, keep their
// defaults.
std::unique_ptr<dng_image> MergeKnown(dng_host& host, std::unique_ptr<dng_image> s, std::unique_ptr<dng_image> r,
                                      bool downScaled, const KnownSensor& sensor) {
  zv_fuji_sr_params params;
  params.fFractionThreshold = sensor.fFractionThreshold;
  params.fRFloor = sensor.fRFloor;
  params.fRSmoothing = sensor.fSmoothing && !downScaled;
  if (!downScaled) {
    params.fROffsetRows = sensor.fOffset.v;
    params.fROffsetCols = sensor.fOffset.h;
  }
  params.fColorMatrix = sensor.fMatrix;
  params.fDefaultRatio = sensor.fRatio;
  params.fLinearFitLimit = sensor.fLinearFitLimit;
  params.fCurveLimit = sensor.fCurveLimit;
  return FujiMergeStage3(host, std::move(s), std::move(r), params);
}

}  // namespace

std::unique_ptr<dng_image> FujiMergeStage3SR(dng_host& host, std::unique_ptr<dng_image> s, std::unique_ptr<dng_image> r,
                                             bool downScaled) {
  return MergeKnown(host, std::move(s), std::move(r), downScaled,
                    {0.6,
                     0.75,
                     true,
                     {0, 0},
                     12,
                     0.25,
                     0.75,
                     dng_matrix_3by3(1.4936, -0.0379, -0.0437, 0.151, 1.2289, -0.2176, -0.0059, 0.1256, 0.8803)});
}

// Shifts R by one column at full size, and does not smooth it.
std::unique_ptr<dng_image> FujiMergeStage3S3Pro(dng_host& host, std::unique_ptr<dng_image> s,
                                                std::unique_ptr<dng_image> r, bool downScaled) {
  return MergeKnown(host, std::move(s), std::move(r), downScaled,
                    {0.8,
                     0.9,
                     false,
                     {0, 1},
                     14,
                     0.5,
                     0.9,
                     dng_matrix_3by3(1.2139, -0.0258, 0.0003, 0.0054, 1.1473, -0.0289, -0.0047, 0.002, 1.0028)});
}

// Differs from the S3 Pro in the colour matrix alone.
std::unique_ptr<dng_image> FujiMergeStage3S5Pro(dng_host& host, std::unique_ptr<dng_image> s,
                                                std::unique_ptr<dng_image> r, bool downScaled) {
  return MergeKnown(host, std::move(s), std::move(r), downScaled,
                    {0.8,
                     0.9,
                     false,
                     {0, 1},
                     14,
                     0.5,
                     0.9,
                     dng_matrix_3by3(1.1101, -0.0026, -0.0009, -0.0064, 1.0368, -0.0304, -0.0076, 0.0006, 1.1602)});
}

// Judges both images by plane 0 and expects them to be of equal size. The image with the larger
// sum over its darker pixels becomes S, and the ratio's range is set around the quotient of the
// two sums.
std::unique_ptr<dng_image> FujiMergeStage3Measured(dng_host& host, std::unique_ptr<dng_image> first,
                                                   std::unique_ptr<dng_image> second, bool downScaled, bool& unmerged) {
  // Keeps means and sums above 0, so a black image does not lead to a division by zero.
  constexpr double kSmallest = 1 / kWhite;
  constexpr uint32_t kFirstNearWhite = 62258;
  zv_fuji_sr_params params;
  params.fColorMatrix = dng_matrix_3by3(1, 0, 0, 0, 1, 0, 0, 0, 1);
  // Holds while `second` plays R; the swap further down reverses the direction.
  params.fROffsetRows = params.fROffsetCols = downScaled ? 0 : 1;
  params.fLinearFitLimit = 0.5;
  params.fCurveLimit = 0.9;

  unmerged = false;
  const double meanFirst = std::max(kSmallest, ImagePlaneMean(host, *first, first->Bounds(), 0));
  const double meanSecond = std::max(kSmallest, ImagePlaneMean(host, *second, second->Bounds(), 0));
  // Less than 5% apart: means of 0.200 and 0.208 stop here, 0.200 and 0.220 go on. Two black
  // images also end here.
  if (std::min(meanFirst, meanSecond) * 1.05 > std::max(meanFirst, meanSecond)) {
    second.reset();
    unmerged = true;
    return first;
  }

  // The sums of the darkest pixels of each, as many as are below white in both.
  std::vector<uint32_t> histogramFirst(kLevels);
  std::vector<uint32_t> histogramSecond(kLevels);
  HistogramArea(*first, first->Bounds(), 0, histogramFirst);
  HistogramArea(*second, second->Bounds(), 0, histogramSecond);
  const auto nearWhite = [&](const std::vector<uint32_t>& histogram) {
    uint64_t count = 0;
    for (uint32_t level = kFirstNearWhite; level < kLevels; ++level) count += histogram[level];
    return count;
  };
  // Takes the larger count so that both sums cover the same number of pixels. With 1000 pixels, of
  // which 100 and 3 are near white, both use about the darkest 900.
  const uint64_t clipped = std::max(nearWhite(histogramFirst), nearWhite(histogramSecond));
  const uint64_t pixels = second->Bounds().PixelCount();
  const uint64_t usable = std::max<uint64_t>(1, pixels > clipped ? pixels - clipped : 0);
  const auto darkestSum = [&](const std::vector<uint32_t>& histogram) {
    double sum = 0;
    uint64_t seen = 0;
    // Whole levels are added, so the last one may carry the count past `usable`. The + 1 lets
    // black pixels add to the sum too.
    for (uint32_t level = 0; level < kLevels && seen <= usable; ++level) {
      sum += (level + 1.0) * histogram[level];
      seen += histogram[level];
    }
    return std::max(kSmallest, sum);
  };
  const double sumFirst = darkestSum(histogramFirst);
  const double sumSecond = darkestSum(histogramSecond);
  if (sumFirst < sumSecond) {
    std::swap(first, second);
    params.fROffsetRows = params.fROffsetCols = downScaled ? 0 : -1;
  }
  const double q = std::max(sumFirst, sumSecond) / std::min(sumFirst, sumSecond);
  // The range reaches a factor of about 1.26 either way, but its lower end is at least halfway
  // between 1 and q. For q = 4 it is 3.17 to 5.04; for q = 1.5 the lower end is 1.25 instead of
  // 1.19, so it cannot fall below 1.
  params.fRatioMinimum = std::max(q / std::cbrt(2.0), (q - 1) / 2 + 1);
  params.fRatioMaximum = q * std::cbrt(2.0);
  return FujiMergeStage3(host, std::move(first), std::move(second), params);
}
