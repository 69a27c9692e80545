#pragma once

// The scale on which the lateral CA of integer pictures is measured, and the stage that finds the mean colour of each
// tile of the measurement grid.

#include <array>
#include <cstdint>
#include <vector>

#include "foundation/core/rect.h"
#include "foundation/math/function_1d.h"
#include "foundation/math/matrix.h"
#include "render/pipe/stage.h"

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

/// Sums, for each tile of the measurement grid, the pixels in which every plane lies below the clip level, and passes
/// the pixels on unchanged. Only pixels of one, three or four planes count. A 16-bit pipe compares its levels with the
/// clip level's nearest 16-bit level and adds them as integers; a float pipe adds its samples as integers of 2^-32.
/// Either way each thread's sums are exact, so the results do not depend on which thread took which tile of the pipe.
class zv_stage_non_clip_means final : public zv_pipe_stage {
 public:
  static constexpr uint32_t kMostPlanes = 4;

  /// `tiles` are `rows` by `cols`, row by row, and meet only along their edges.
  zv_stage_non_clip_means(uint32_t planes, std::vector<dng_rect> tiles, int32_t rows, int32_t cols, double clipLevel,
                          bool isFloat);

  void Prepare(const zv_stage_setup& setup) override;
  void Process16InPlace(zv_pipe_worker& worker, zv_pipe_buffer_16& buffer, const dng_rect& area) override;
  void Process32InPlace(zv_pipe_worker& worker, zv_pipe_buffer_32& buffer, const dng_rect& area) override;

  /// After the run: a tile without a pixel below the clip level has a mean of 0 and a fraction of 0.
  zv_tile_means GetResults() const;

 private:
  /// The sums of one tile: a plane's in each of the first entries, the count of pixels in the last.
  using TileSums = std::array<int64_t, kMostPlanes + 1>;

  /// `addRun(samples, count, sums)` adds a run of pixels to a tile's sums and gives the count of those it added.
  template <typename Sample>
  void Accumulate(const zv_pipe_worker& worker, const zv_pipe_buffer& buffer, const dng_rect& area, auto addRun);

  std::vector<dng_rect> fTiles;
  /// The tiles' edges: `fRowEdges[r]` is the top of row r, and the last entry the bottom of the last row.
  std::vector<int32_t> fRowEdges, fColEdges;
  uint16_t fClip16;
  float fClip32;
  bool fLevels16 = false;
  /// Per thread, then tile.
  std::vector<std::vector<TileSums>> fSums;
};
