#pragma once

// Removes the small steps in level that a sensor read out as separate tiles, each with its own amplification, leaves
// along the tile borders. Raw readers fill a `StitchModelParams` and append the opcode to the negative's second opcode
// list, which runs on the linearized mosaic.

#include <cstdint>
#include <memory>
#include <vector>

#include "negative/opcodes/opcode.h"

class dng_noise_function;

/// The largest difference at a level that is still taken for a mismatch of the tiles rather than picture content.
class zv_stitch_threshold_function {
 public:
  virtual ~zv_stitch_threshold_function() = default;

  /// `noise` is the standard deviation of the raw signal at a linear level.
  virtual double Threshold(double level, const dng_noise_function& noise) const = 0;
};

/// A multiple of the noise at black, whatever the level.
class zv_stitch_noise_threshold final : public zv_stitch_threshold_function {
 public:
  explicit zv_stitch_noise_threshold(double factor) : fFactor(factor) {}

  double Threshold(double level, const dng_noise_function& noise) const override;

  double fFactor;
};

/// For log-encoded levels: the larger of a step by a fixed contrast ratio and a step of `k` times the noise at black,
/// both taken at the linear level that `level` encodes.
class zv_contrast_noise_threshold final : public zv_stitch_threshold_function {
 public:
  /// Raises kErrorProgram unless the contrast exceeds 1.
  zv_contrast_noise_threshold(double contrast, double k);

  double Threshold(double level, const dng_noise_function& noise) const override;

  double fContrast;
  double fNoiseMultiplier;
};

/// How a reader wants its sensor's seams corrected. A new record holds the defaults.
struct StitchModelParams {
  /// The stitch measures and corrects logarithmically encoded levels.
  bool fLogEncode = false;
  /// The rows and columns at which tile borders lie, ascending.
  std::vector<int32_t> fRowBoundaries;
  std::vector<int32_t> fColBoundaries;
  /// The range of band means that is measured; negative means 0, and a level derived from the noise.
  double fMinLevel = -1.0;
  double fMaxLevel = -1.0;
  /// The largest step across a seam that is taken for a mismatch; null means twice the noise at black.
  std::unique_ptr<zv_stitch_threshold_function> fSeamThreshold;
  /// The largest correction that a fitted model may predict; null means the noise at black.
  std::unique_ptr<zv_stitch_threshold_function> fModelThreshold;
  /// Pixels of one colour in each measuring band across a seam; even.
  int32_t fPerpFilterWidth = 8;
  /// Values dropped at each end of a sorted band before it is averaged.
  int32_t fTrimCount = 1;
  /// Half-width, in steps of one colour, of the smoothing window along a seam.
  int32_t fWindowRadius = 32;
  /// Fewest samples that must pass the test of each sample for a seam to be corrected.
  int32_t fMinSamples = 16;
  /// Fewest samples that must remain after filtering; a model's score needs more than this.
  int32_t fMinFilteredSamples = 4;
  /// Fewest samples that a spatial model needs in each of its three regions.
  int32_t fMinRegionSamples = 16;
  /// Also try models in the position along the seam.
  bool fSpatialModels = false;

  /// Replace the threshold by a multiple of the noise at black.
  void SetSeamThreshold(double factor);
  void SetModelThreshold(double factor);
};

/// Measures the step across every inner seam on plane 0, fits a correction to it and adds the corrections, blended
/// across each tile, to every plane. Made only by readers; written to a file it carries no parameters.
class dng_opcode_AdaptiveTileStitch final : public dng_opcode {
 public:
  explicit dng_opcode_AdaptiveTileStitch(std::unique_ptr<StitchModelParams> params);
  ~dng_opcode_AdaptiveTileStitch() override;

  /// Changes the image in place. The first run uses up the parameters, so a second one does nothing.
  void Apply(dng_host& host, dng_negative& negative, std::unique_ptr<dng_image>& image) override;

 private:
  std::unique_ptr<StitchModelParams> fParams;
};

/// Null, leaving the record with the caller, when there is none or it names no border; otherwise takes it over.
std::unique_ptr<dng_opcode> MakeAdaptiveTileStitchOpcode(std::unique_ptr<StitchModelParams>& params);
