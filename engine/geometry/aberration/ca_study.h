#pragma once

// The measurement of lateral chromatic aberration: how far each plane lies from the second, along the direction to the
// centre of the studied area, in every tile of a grid.

#include <array>
#include <cstdint>
#include <vector>

#include "foundation/core/rect.h"
#include "foundation/math/matrix.h"

class dng_host;
class dng_image;

struct zv_ca_study_results {
  /// Three colours, or four where the mosaic's second green is a plane of its own.
  static constexpr uint32_t kMostPlanes = 4;

  /// Indexed by plane, then tile. Shifts are in pixels of the studied image.
  std::array<std::vector<float>, kMostPlanes> fShiftsH, fShiftsV, fWeightsH, fWeightsV;
};

struct zv_ca_study_input {
  /// Log2-encoded with the linear range as offset; otherwise on the auto-CA encoding's scale.
  bool fFloat = false;
  float fLinearRange = 0;
  int32_t fRows = 0;
  int32_t fCols = 0;
  std::vector<dng_rect> fTiles;  ///< Row by row.
  std::vector<dng_vector> fMeans;
  double fLevelScale = 1;
};

/// Raises for inconsistent input. Every pixel adds to the four tiles around it, weighted by its place between their
/// centres and by the squared gradients of the reference plane. It runs on the host's threads; the sums are taken in
/// one order whatever the machine and the number of threads, so that one picture always gives one result.
zv_ca_study_results StudyLateralCA(dng_host& host, const dng_image& study, const zv_ca_study_input& input);
