#pragma once

// Many sensors give the greens of their red rows and of their blue rows slightly different levels. Left alone, that
// split turns into a fine maze.

#include <cstdint>

#include "foundation/math/matrix.h"

class dng_string;
class zv_pipe;

/// How large a split is to be believed. The default sets no limit.
struct zv_green_split_params {
  enum class Mode { kRatios, kDifferences };

  zv_green_split_params() = default;
  explicit zv_green_split_params(double maxRatio) : zv_green_split_params(1 / maxRatio, maxRatio) {}
  zv_green_split_params(double minRatio, double maxRatio);
  zv_green_split_params(Mode mode, double minSplit, double maxSplit, const dng_vector& splitModel = {});

  bool HasModel() const;
  bool IsActive() const { return fMinSplit > 0 || fMaxSplit > 0 || HasModel(); }

  bool operator==(const zv_green_split_params&) const = default;

  Mode fMode = Mode::kRatios;
  double fMinSplit = 0;
  double fMaxSplit = 0;
  /// Empty, or what predicts the ratio: the factors of red over green and of blue over green, and a constant.
  dng_vector fSplitModel;
};

/// What the camera data know of a camera's greens. The tables are the readers', so the engine's start installs them
/// here, for the demosaic to ask.
using zv_green_split_source = zv_green_split_params (*)(const dng_string& model, uint32_t iso,
                                                        double noiseReductionApplied, double focalLength);
void InstallGreenSplitSource(zv_green_split_source source);

/// What is known of the camera, through the installed source; raises kErrorProgram before InstallGreenSplitSource.
zv_green_split_params GetGreenSplitParams(const dng_string& model, uint32_t iso, double noiseReductionApplied,
                                          double focalLength);

/// For a log-encoded mosaic of the canonical form, whose colours have had the gains and whose black is at the offset.
void AppendStage_BayerBalance(zv_pipe& pipe, const zv_green_split_params& params, const dng_vector& gains,
                              double logOffset);
