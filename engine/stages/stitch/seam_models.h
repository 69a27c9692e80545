#pragma once

// The measurements across a seam between sensor tiles, and the models that explain the step in them.

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "foundation/math/curves.h"
#include "foundation/math/least_squares.h"
#include "stages/noise/noise_curves.h"
#include "stages/stitch/tile_stitch.h"

/// What one run of the stitch reads: the parameters with their defaults settled, and the noise of the negative.
class StitchParams {
 public:
  /// Takes the record over, and settles the defaults that depend on the noise.
  StitchParams(std::unique_ptr<StitchModelParams>& params, const zv_flatten_raw_noise_curve& noiseCurve);

  const StitchModelParams& Model() const { return *fModelParams; }
  const dng_noise_function& Noise() const { return fNoiseCurve.Noise(); }

  double NoiseSigma(double x) const { return Noise().Evaluate(fModelParams->fLogEncode ? ExpDecode100(x) : x); }
  double SeamThreshold(double x) const { return fModelParams->fSeamThreshold->Threshold(x, Noise()); }
  double ModelThreshold(double x) const { return fModelParams->fModelThreshold->Threshold(x, Noise()); }

 private:
  std::unique_ptr<StitchModelParams> fModelParams;
  zv_flatten_raw_noise_curve fNoiseCurve;
};

/// The levels before, at and after a seam at one position, for one parity across it. Index 0 is before the seam,
/// 1 straddles it, 2 is after it; the window values are averages along the seam over samples of the same colour.
struct SeamSample {
  std::array<double, 3> fBandMean{};
  std::array<double, 3> fEdge{};
  std::array<double, 3> fWindowBandMean{};
  std::array<double, 3> fWindowValidBandMean{-1.0, -1.0, -1.0};
  std::array<double, 3> fWindowEdge{};
  std::array<double, 3> fWindowValidEdge{-1.0, -1.0, -1.0};
  bool fValid = true;
  bool fIsolated = false;
};

using SampleList = std::vector<SeamSample>;

/// Predicts the step across a seam; a correction adds half of it on one side and takes half from the other.
/// Fitted and scored on one of the four phases of the mosaic (0 to 3), or on all (-1).
class StitchModel {
 public:
  explicit StitchModel(uint32_t degree) : fDegree(degree) {}
  virtual ~StitchModel() = default;

  virtual double Score(const SampleList& samples, int32_t cls, double& residual, const StitchParams& params) const;
  virtual std::unique_ptr<StitchModel> Clone() const = 0;
  virtual std::string Name() const = 0;
  virtual void Fit(const SampleList& samples, int32_t cls, const StitchParams& params) = 0;
  virtual double Evaluate(double level, double t) const = 0;
  virtual double EvaluateAfter(double level, double t) const { return -Evaluate(level, t); }

  SeamSample ApplyToSample(const SeamSample& sample, double t) const {
    SeamSample copy = sample;
    if (fValid) {
      copy.fEdge[0] += 0.5 * Evaluate(sample.fEdge[0], t);
      copy.fEdge[2] += 0.5 * EvaluateAfter(sample.fEdge[2], t);
    }
    return copy;
  }

  bool fValid = true;
  uint32_t fDegree;
  dng_vector_nr fCoefficients;

 protected:
  /// A row of the least-squares system; at most four powers.
  std::vector<double> Powers(double x) const {
    if (fDegree > 3) ThrowProgramError("Polynomial degree above 3");
    std::vector<double> row(fDegree + 1);
    double power = 1;
    for (double& entry : row) {
      entry = power;
      power *= x;
    }
    return row;
  }

  static dng_vector_nr Solve(const std::vector<std::vector<double>>& rows, const std::vector<double>& rhs) {
    dng_matrix_nr a(uint32_t(rows.size()), uint32_t(rows.front().size()));
    dng_vector_nr b(uint32_t(rhs.size()));
    for (uint32_t r = 0; r < rows.size(); ++r) {
      for (uint32_t c = 0; c < rows[r].size(); ++c) a(r + 1, c + 1) = rows[r][c];
      b[r + 1] = rhs[r];
    }
    return SolveLeastSquaresNR(a, b);
  }
};

/// The models that a seam tries, in the order in which they are tried.
std::vector<std::unique_ptr<StitchModel>> StitchCandidates(bool spatialModels);
