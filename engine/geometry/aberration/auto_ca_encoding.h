#pragma once

// The scale on which the lateral CA of integer pictures is measured, and the mean colour of each tile of the
// measurement grid.

#include <cstdint>
#include <vector>

#include "foundation/core/rect.h"
#include "foundation/math/function_1d.h"
#include "foundation/math/matrix.h"

class dng_host;
class dng_image;

/// (ln((1 - A) x + A) + U) / U with A = 2^-14 and U = -ln A: 0 stays 0 and 1 stays 1.
class zv_function_log_encode_auto_ca final : public dng_1d_function {
 public:
  /// The process's one instance, by which the transfer-function ids know it.
  static const zv_function_log_encode_auto_ca& Get();

  double Evaluate(double x) const override;
  double EvaluateInverse(double y) const override;
};

struct zv_tile_means {
  std::vector<dng_vector> fMeans;  ///< One entry per plane, on the encoded scale.
  std::vector<double> fFractions;  ///< Of the tile's pixels in which no plane is clipped.
};

/// Over the pixels of each tile in which every plane lies below the clip level, the tiles on the host's threads. A
/// 16-bit image compares its levels with the clip level's nearest 16-bit level.
zv_tile_means ComputeNonClippedTileMeans(dng_host& host, const dng_image& image, const std::vector<dng_rect>& tiles,
                                         double clipLevel);
