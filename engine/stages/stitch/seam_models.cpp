/*
 * Fits corrections that close the step in level between the two sides of a stitching seam, and
 * rates how well each one does. The parameters first get defaults for whatever the caller left
 * unset. Candidates then come in two families, one correcting by level and one by position along
 * the seam, and each is fitted to the valid samples of a class. A fit that fails or corrects too
 * much marks its model invalid instead of throwing. Scoring applies a model to the samples and
 * compares the gap between the edges before and after.
 */
#include "stages/stitch/seam_models.h"

#include <algorithm>
#include <cmath>

#include "foundation/core/errors.h"
#include "foundation/math/curves.h"
#include "stages/stitch/stitch_support.h"

// Takes ownership, so the caller's pointer is empty afterwards. Negative levels and missing
// thresholds count as unset and get defaults; other values are kept.
StitchParams::StitchParams(std::unique_ptr<StitchModelParams>& params, const zv_flatten_raw_noise_curve& noiseCurve)
    : fModelParams(std::move(params)), fNoiseCurve(noiseCurve) {
  if (!fModelParams) ThrowProgramError("Bad model params.");
  StitchModelParams& p = *fModelParams;
  if (p.fMinLevel < 0) p.fMinLevel = 0;
  if (p.fMaxLevel < 0) {
    const double white = p.fLogEncode ? ExpDecode100(1.0) : 1.0;
    // Leaves twice the noise at white as headroom, but never goes below 0.6: noise of 0.05 gives
    // 0.9, while 0.3 would give 0.4 and so yields 0.6.
    p.fMaxLevel = std::max(0.6, 1 - 2 * Noise().Evaluate(white));
  }
  if (!p.fSeamThreshold) p.SetSeamThreshold(2.0);
  if (!p.fModelThreshold) p.SetModelThreshold(1.0);
}

// Returns -1 for a rejected model, otherwise the total improvement over the total deterioration,
// where higher is better. `residual`, the mean gap left after correction, is written only when the
// model is accepted.
double StitchModel::Score(const SampleList& samples, int32_t cls, double& residual, const StitchParams& params) const {
  const size_t positions = PositionCount(samples);
  uint32_t better = 0, worse = 0, count = 0;
  std::array<uint32_t, 3> thirdCount{}, thirdWorse{};
  std::array<uint32_t, 4> classCount{}, classWorse{};
  double improvement = 0, deterioration = 0, residuals = 0;
  for (size_t s = 0; s < samples.size(); ++s) {
    if (!Selected(s, cls) || !samples[s].fValid) continue;
    // Two consecutive samples share one position along the seam.
    const size_t p = s / 2;
    const double t = PositionOf(p, positions);
    const double before = std::abs(samples[s].fEdge[0] - samples[s].fEdge[2]);
    const SeamSample corrected = ApplyToSample(samples[s], t);
    const double after = std::abs(corrected.fEdge[0] - corrected.fEdge[2]);
    const size_t third = std::min<size_t>(2, 3 * p / positions);
    // An unchanged gap counts as better but adds nothing to the improvement.
    if (after > before) {
      ++worse;
      ++thirdWorse[third];
      ++classWorse[s % 4];
      deterioration += after - before;
    } else {
      ++better;
      improvement += before - after;
    }
    residuals += after;
    ++count;
    ++thirdCount[third];
    ++classCount[s % 4];
  }
  // Past this test the count is at least 1, which the division for the residual relies on.
  if (count <= uint32_t(params.Model().fMinFilteredSamples)) return -1.0;
  for (size_t third = 0; third < 3; ++third) {
    // Rejects a model that makes more than 60 % of any third worse, even if it helps overall. Of
    // 20 samples, 12 worse still pass and 13 do not. Thirds with fewer than 16 samples are not
    // judged.
    if (thirdCount[third] >= 16 && thirdCount[third] * 60 < thirdWorse[third] * 100) return -1.0;
  }
  if (worse > better) return -1.0;
  if (cls == -1) {
    int badClasses = 0;
    // A class is bad when it is empty or more than half of it got worse: of 10 samples, 5 worse
    // pass and 6 do not. One bad class is tolerated.
    for (size_t q = 0; q < 4; ++q) badClasses += classCount[q] == 0 || classCount[q] < 2 * classWorse[q];
    if (badClasses >= 2) return -1.0;
  }
  residual = residuals / count;
  // The small constant keeps the ratio finite when no sample got worse.
  return improvement / (deterioration + 1.5259021896696422e-05);
}

namespace {

// Corrects by level alone and ignores the position. Two polynomials are fitted, one from each
// side's level to the difference that leads to the other side, each with its own fitted range.
class PolyIntensityModel final : public StitchModel {
 public:
  using StitchModel::StitchModel;

  std::unique_ptr<StitchModel> Clone() const override { return std::make_unique<PolyIntensityModel>(*this); }
  std::string Name() const override { return "PolyIntensityModel (degree " + std::to_string(fDegree) + ")"; }

  void Fit(const SampleList& samples, int32_t cls, const StitchParams& params) override {
    PositionCount(samples);
    try {
      std::vector<std::vector<double>> rowsA, rowsB;
      std::vector<double> rhsA, rhsB;
      fLowBefore = fLowAfter = 100;
      fHighBefore = fHighAfter = -100;
      for (size_t s = 0; s < samples.size(); ++s) {
        if (!Selected(s, cls) || !samples[s].fValid) continue;
        const double a = samples[s].fWindowValidEdge[0];
        const double b = samples[s].fWindowValidEdge[2];
        rowsA.push_back(Powers(a));
        rhsA.push_back(b - a);
        rowsB.push_back(Powers(b));
        rhsB.push_back(a - b);
        fLowBefore = std::min(fLowBefore, a);
        fHighBefore = std::max(fHighBefore, a);
        fLowAfter = std::min(fLowAfter, b);
        fHighAfter = std::max(fHighAfter, b);
      }
      // A polynomial of degree 2 has three coefficients, so four samples leave at least one to
      // spare.
      if (rowsA.size() < 4) {
        fValid = false;
        return;
      }
      fCoefficients = Solve(rowsA, rhsA);
      fCoefficientsAfter = Solve(rowsB, rhsB);
      const double lo = fLowBefore, hi = fHighBefore, mid = (lo + hi) * 0.5;
      // A correction beyond the threshold at either end or the middle of the fitted range is taken
      // as implausible.
      for (const double x : {lo, mid, hi}) {
        if (std::abs(Evaluate(x, 0)) > params.ModelThreshold(x)) fValid = false;
      }
    } catch (const dng_exception&) {
      fValid = false;
    } catch (const std::bad_alloc&) {
      fValid = false;
    }
  }

  double Evaluate(double level, double) const override {
    return Corrected(fCoefficients, fLowBefore, fHighBefore, level);
  }
  double EvaluateAfter(double level, double) const override {
    return Corrected(fCoefficientsAfter, fLowAfter, fHighAfter, level);
  }

 private:
  // Returns the change to add, not the corrected level, and is continuous at both limits. With hi
  // = 0.8, p = 0.02 and x = 0.9, u is 0.5, the corrected level 0.82 + 0.5 * 0.18 = 0.91, and the
  // result 0.01.
  static double Corrected(const dng_vector_nr& c, double lo, double hi, double x) {
    const double p = Poly(c, Clamp(x, lo, hi));
    // Below the fitted range the corrected level runs linearly to 0 at black, above it to 1 at white.
    if (x < lo) return lo > 0 ? (x / lo) * (lo + p) - x : p;
    if (x > hi) {
      const double u = Clamp((x - hi) / (1 - hi), 0.0, 1.0);
      return (hi + p) + u * (1 - (hi + p)) - x;
    }
    return p;
  }

  dng_vector_nr fCoefficientsAfter;
  double fLowBefore = 0.0, fHighBefore = 1.0, fLowAfter = 0.0, fHighAfter = 1.0;
};

// Corrects by position along the seam alone, whatever the level.
class PolySpatialModel final : public StitchModel {
 public:
  using StitchModel::StitchModel;

  std::unique_ptr<StitchModel> Clone() const override { return std::make_unique<PolySpatialModel>(*this); }
  std::string Name() const override { return "PolySpatialModel (degree " + std::to_string(fDegree) + ")"; }

  void Fit(const SampleList& samples, int32_t cls, const StitchParams& params) override {
    const size_t positions = PositionCount(samples);
    try {
      const int32_t length = int32_t(positions);
      // The first, middle and last quarters must each hold enough samples, or the polynomial would
      // be unsupported there. With 80 positions these are 0 to 19, 30 to 49 and 60 to 79.
      const int32_t q1 = 2 * length / 8, q2 = 3 * length / 8, q3 = 5 * length / 8, q4 = 6 * length / 8;
      std::vector<std::vector<double>> rows;
      std::vector<double> rhs;
      uint32_t first = 0, middle = 0, last = 0;
      for (size_t s = 0; s < samples.size(); ++s) {
        if (!Selected(s, cls) || !samples[s].fValid) continue;
        const int32_t p = int32_t(s / 2);
        rows.push_back(Powers(PositionOf(size_t(p), positions)));
        rhs.push_back(samples[s].fWindowValidEdge[2] - samples[s].fWindowValidEdge[0]);
        first += p < q1;
        middle += p >= q2 && p < q3;
        last += p >= q4;
      }
      const uint32_t need = uint32_t(params.Model().fMinRegionSamples);
      if (first < need || middle < need || last < need || rows.empty()) {
        fValid = false;
        return;
      }
      fCoefficients = Solve(rows, rhs);
      fLow = -100;
      fHigh = 100;
      std::vector<size_t> listed;
      double lowest = 100, highest = -100;
      for (size_t s = 0; s < samples.size(); ++s) {
        if (!Selected(s, cls)) continue;
        // Invalid samples are listed for the check below, but do not widen the limits.
        listed.push_back(s);
        if (!samples[s].fValid) continue;
        const double v = Poly(fCoefficients, PositionOf(s / 2, positions));
        lowest = std::min(lowest, v);
        highest = std::max(highest, v);
      }
      if (listed.empty()) ThrowProgramError("# of samples cannot be empty");
      fLow = lowest;
      fHigh = highest;
      // These levels only choose the threshold, since Evaluate ignores them; the positions checked
      // are the start, middle and end of the seam.
      const double f = samples[listed.front()].fWindowEdge[0];
      const double m = samples[listed[listed.size() / 2]].fWindowEdge[0];
      const double e = samples[listed.back()].fWindowEdge[0];
      if (std::abs(Evaluate(f, 0)) > params.ModelThreshold(f) ||
          std::abs(Evaluate(m, 0.5)) > params.ModelThreshold(m) ||
          std::abs(Evaluate(e, 1)) > params.ModelThreshold(e)) {
        fValid = false;
      }
    } catch (const dng_exception&) {
      fValid = false;
    } catch (const std::bad_alloc&) {
      fValid = false;
    }
  }

  // Held to the corrections found at valid samples, so the curve cannot swing further across gaps:
  // with limits -0.01 and 0.03, a value of 0.05 becomes 0.03.
  double Evaluate(double, double t) const override { return std::max(fLow, std::min(Poly(fCoefficients, t), fHigh)); }

 private:
  double fLow = -100.0, fHigh = 100.0;
};

}  // namespace

// Gives three unfitted intensity models, then two spatial ones on request. The spatial family
// starts at degree 1, as degree 0 would not vary along the seam.
std::vector<std::unique_ptr<StitchModel>> StitchCandidates(bool spatialModels) {
  std::vector<std::unique_ptr<StitchModel>> candidates;
  for (uint32_t degree = 0; degree <= 2; ++degree) candidates.push_back(std::make_unique<PolyIntensityModel>(degree));
  if (spatialModels) {
    for (uint32_t degree = 1; degree <= 2; ++degree) candidates.push_back(std::make_unique<PolySpatialModel>(degree));
  }
  return candidates;
}
