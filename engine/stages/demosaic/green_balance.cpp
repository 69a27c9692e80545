/*
 * Moves the two kinds of green in a Bayer mosaic towards each other. A pipe stage measures their
 * local difference, smooths it along both diagonals and corrects the greens by it within limits
 * fixed when the stage is built. If the parameters carry a model of colour leaking into the
 * greens, each correction is afterwards held to what the model predicts at that pixel. Apart from
 * the stage, a function pointer is kept that supplies a camera's parameters and has to be
 * installed before they are asked for.
 */
#include "stages/demosaic/green_balance.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <optional>

#include "foundation/core/errors.h"
#include "foundation/math/curves.h"
#include "foundation/math/table_1d.h"
#include "kernels/mosaic/bayer_repair.h"
#include "render/pipe/pipe.h"
#include "render/resample/gaussian_taps.h"
#include "render/stages/log_curves.h"
#include "stages/demosaic/sites.h"

namespace {

// A plain pointer without a lock, so it has to be set before other threads ask. It is null from
// the start, ahead of any dynamic initialisation.
constinit zv_green_split_source gGreenSplitSource = nullptr;

/// Each kind of green goes half of the way.
GreenBalanceLimits LimitsFor(const zv_green_split_params& params) {
  // Samples from -1 to 1 differ by 2 at most, so these limits do not cut anything.
  constexpr float kNoLimit = 2;
  if (!params.IsActive()) return {-kNoLimit, kNoLimit, -kNoLimit, kNoLimit};

  const auto halfOf = [&](double split) {
    return float(params.fMode == zv_green_split_params::Mode::kRatios ? LogEncode100(split) - 1 : split) / 2;
  };
  // Zero always stays within the limits, even if both splits lie on the same side of it.
  const float down = std::min(halfOf(params.fMinSplit), 0.0f);
  const float up = std::max(halfOf(params.fMaxSplit), 0.0f);
  // The two greens move in opposite directions, so even rows get the odd rows' limits mirrored.
  // Differences of -0.02 and 0.06 allow -0.01 to 0.03 on odd rows and -0.03 to 0.01 on even ones.
  return {.fEvenLow = -up, .fEvenHigh = -down, .fOddLow = down, .fOddHigh = up};
}

/// The split that light of a colour causes, by leaking from the red and blue samples into the green ones.
class SplitModel {
 public:
  // The mosaic has already had the gains, so each factor divides out its colour's gain relative to
  // green: a red term of 0.01 with gains of 2 and 1 becomes 0.005. The gains of red and blue must
  // not be 0.
  SplitModel(const dng_vector& terms, const dng_vector& gains, double logOffset)
      : fRedFactor(float(terms[0] * gains[1] / gains[0])),
        fBlueFactor(float(terms[1] * gains[1] / gains[2])),
        fConstant(float(terms[2])),
        fRatioCurve(zv_function_log_encode_green_balance()),
        fLinearCurve(zv_function_log_decode(logOffset, 0)) {}

  /// Its size at a green sample, log-encoded.
  float Predict(PlaneView<const float> v, bool isRedRow) const {
    // The weights add up to 1 for two near and four far samples; the green centre is passed
    // doubled to count as two. The average is taken on encoded values and decoded afterwards.
    const auto linear = [&](float nearest, float farther) {
      return fLinearCurve.Interpolate(nearest / 4 + farther / 8);
    };
    const auto corners = [&](int32_t y, int32_t x) { return v(-y, -x) + v(-y, x) + v(y, -x) + v(y, x); };
    const float green = linear(2 * v(0, 0), corners(1, 1));
    const float inRow = linear(v(0, -1) + v(0, 1), corners(2, 1));
    const float inColumn = linear(v(-1, 0) + v(1, 0), corners(1, 2));
    // In a red row the neighbours to the left and right are red and those above and below blue; in
    // a blue row it is the reverse.
    const float leak = fRedFactor * (isRedRow ? inRow : inColumn) + fBlueFactor * (isRedRow ? inColumn : inRow);
    // The division is skipped where green is not positive. Halved because each green covers half
    // of the way, as in LimitsFor.
    return std::abs(fRatioCurve.Interpolate(((green > 0 ? leak / green : leak) + fConstant) / 2));
  }

 private:
  float fRedFactor;
  float fBlueFactor;
  float fConstant;
  dng_1d_table fRatioCurve;
  dng_1d_table fLinearCurve;
};

/// The difference between the two greens is split where it is smooth, and detail where it is not.
class zv_stage_bayer_balance3 final : public zv_pipe_stage {
 public:
  // The margin of 7 is 3 for each of the two diagonal filters and 1 more for measuring the
  // difference.
  zv_stage_bayer_balance3(const zv_green_split_params& params, const dng_vector& gains, double logOffset)
      : zv_pipe_stage({.fPlanes = 1,
                       .fSupports32 = true,
                       .fRangeMode = RangeMode::kUnitToUnit,
                       .fInPlace = false,
                       .fMargin = {2 * kRadius + 1, 2 * kRadius + 1}}),
        fLimits(LimitsFor(params)) {
    BuildGaussianKernel32(fTaps, kSmoothingWidth);
    if (params.HasModel()) fModel.emplace(params.fSplitModel, gains, logOffset);
  }

  void Process32(zv_pipe_worker& worker, zv_pipe_buffer_32& src, zv_pipe_buffer_32& dst) override {
    const BayerRepairKernels& kernels = gBayerRepairKernels;
    // Worked out anew for every rectangle: padding by 3 turns an even top row into an odd one.
    const auto phaseOf = [](const dng_rect& area) { return BayerPhase{IsGreen(area.TL()), IsEven(area.t)}; };
    const dng_rect& area = dst.Area();
    const dng_rect wide = area.Padded(kRadius);
    const dng_rect widest = wide.Padded(kRadius);
    zv_pipe_buffer_32 detail = worker.Scratch32(widest, 1);
    zv_pipe_buffer_32 halfSmoothed = worker.Scratch32(wide, 1);

    // The rectangles shrink from step to step, as each filter uses up 3 pixels of border. The
    // second filter writes back into `detail`, whose first content is no longer needed.
    kernels.GreenImbalance32(src.Samples(widest)[0], detail.Samples(widest)[0], SizeOf(widest), phaseOf(widest));
    kernels.DiagonalSymmetricFilter32(detail.Samples(wide)[0], halfSmoothed.Samples(wide)[0], SizeOf(wide), fTaps,
                                      IsGreen(wide.TL()));
    kernels.AntiDiagonalSymmetricFilter32(halfSmoothed.Samples(area)[0], detail.Samples(area)[0], SizeOf(area), fTaps,
                                          IsGreen(area.TL()));
    // Fills the red and blue sites, which are to pass through unchanged.
    dst.CopyArea(src, area, 0, 1);
    kernels.GreenBalanceCorrect32(src.Samples(area)[0], detail.Samples(area)[0], dst.Samples(area)[0], SizeOf(area),
                                  phaseOf(area), fLimits);
    if (fModel) LimitToPrediction(src, dst);
  }

 private:
  static constexpr int32_t kRadius = 3;
  static constexpr double kSmoothingWidth = 1.5;

  // Needs `src` as it was before the correction, for the prediction as well as for the centre of
  // the range. A green of 0.300 with a limit of 0.004 that was moved to 0.310 ends at 0.304.
  void LimitToPrediction(const zv_pipe_buffer_32& src, zv_pipe_buffer_32& dst) const {
    ForEachSite(dst.Area(), [&](dng_point site) {
      if (!IsGreen(site)) return;
      const auto before = src.Stack<float>(site.v, site.h)[0];
      const float limit = fModel->Predict(before, IsEven(site.v));
      float& after = *dst.Pixel<float>(site.v, site.h);
      after = Clamp(after, before(0, 0) - limit, before(0, 0) + limit);
    });
  }

  GreenBalanceLimits fLimits;
  // The centre and one side; the filters are symmetric.
  std::array<float, kRadius + 1> fTaps;
  std::optional<SplitModel> fModel;
};

}  // namespace

zv_green_split_params::zv_green_split_params(double minRatio, double maxRatio)
    : fMinSplit(minRatio), fMaxSplit(maxRatio) {
  // With both checks a ratio of 1, meaning no split, lies strictly inside the range.
  Require(maxRatio > 1, "Invalid max split.");
  Require(minRatio < 1, "Invalid min split.");
}

zv_green_split_params::zv_green_split_params(Mode mode, double minSplit, double maxSplit, const dng_vector& splitModel)
    : fMode(mode), fMinSplit(minSplit), fMaxSplit(maxSplit), fSplitModel(splitModel) {
  Require(maxSplit >= minSplit, "Max split ratio must be at least min split ratio.");
}

// Three zero terms count as no model; otherwise they would predict no split and hold back every
// correction.
bool zv_green_split_params::HasModel() const { return fSplitModel.Count() == 3 && fSplitModel != dng_vector(3); }

// Inactive parameters do not leave the stage out: it then corrects without limits.
void AppendStage_BayerBalance(zv_pipe& pipe, const zv_green_split_params& params, const dng_vector& gains,
                              double logOffset) {
  pipe.Append<zv_stage_bayer_balance3>(params, gains, logOffset);
}

// Replaces an earlier source; null makes GetGreenSplitParams raise again.
void InstallGreenSplitSource(zv_green_split_source source) { gGreenSplitSource = source; }

zv_green_split_params GetGreenSplitParams(const dng_string& model, uint32_t iso, double noiseReductionApplied,
                                          double focalLength) {
  Require(gGreenSplitSource != nullptr, "The green split of the cameras is not installed");
  return gGreenSplitSource(model, iso, noiseReductionApplied, focalLength);
}
