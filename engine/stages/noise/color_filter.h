#pragma once

#include <array>
#include <memory>
#include <vector>

#include "foundation/math/table_1d.h"
#include "kernels/detail/smooth.h"
#include "stages/detail/tile_plane.h"

struct zv_denoise_params;

/// Removes coloured noise. Blotches are smoothed at half size, within the edges of all three planes; of the finer
/// detail, only what stands out from the noise comes back.
class zv_color_noise_filter {
 public:
  explicit zv_color_noise_filter(const zv_denoise_params& params);

  /// What the filter reads of the half-size level, for an area of the full one.
  dng_rect HalfSizeAreaFor(const dng_rect& area) const;

  void Prepare(BufferType type);

  template <typename T>
  using Pair = std::array<zv_tile_plane<T>, 2>;

  /// What the filter finds of a tile whatever its amount: Cr and Cb at half size, over `HalfSizeAreaFor`, and unless
  /// no detail comes back, the detail that the half-size level lacks, cleaned, over the tile's area.
  template <typename T>
  struct Groundwork {
    Pair<T> fHalf;
    Pair<T> fDetail;
  };

  /// 0 when no detail comes back.
  uint32_t DetailRank() const { return fRank; }

  /// Fills planes of the areas above.
  template <typename T>
  void FindGroundwork(zv_pipe_worker& worker, zv_pipe_buffer& tile, const dng_rect& area,
                      const Groundwork<T>& found) const;

  /// Replaces planes 1 and 2, Cr and Cb, over `area`. For signed 16-bit samples and for floats. `kept`, unless null,
  /// is what `FindGroundwork` found of the tile.
  template <typename T>
  void Process(zv_pipe_worker& worker, zv_pipe_buffer& tile, const zv_tile_plane<T>& halfSizeLuminance,
               const dng_rect& area, const Groundwork<T>* kept = nullptr) const;

 private:
  /// Shrinks small differences toward 0.
  struct Coring {
    double fCoefficient;  ///< Per squared 16-bit level.
    std::shared_ptr<const std::vector<uint16_t>> fLevels = nullptr;
    dng_1d_table fShares = dng_1d_table();
  };

  template <typename T>
  Pair<T> ColorFilterLevel1(zv_pipe_worker& worker, const zv_tile_plane<T>& luminance, const Pair<T>& chroma,
                            const dng_rect& area) const;

  /// Into `clean`, over `area`.
  template <typename T>
  void CleanDetail(zv_pipe_worker& worker, const zv_tile_plane<T>& fine, const zv_tile_plane<T>& coarse,
                   const zv_tile_plane<T>& clean, const dng_rect& area) const;

  /// `quarter` is what `PyramidUpQuarter` makes of the smoothed half-size level.
  static void AddCoredDetail(const Coring& coring, PlaneView<int16_t> quarter, PlaneView<int16_t> detail,
                             PlaneView<int16_t> dst, AreaSize size);
  static void AddCoredDetail(const Coring& coring, PlaneView<float> quarter, PlaneView<float> detail,
                             PlaneView<float> dst, AreaSize size);

  RangeSmoothParams fRange;
  SpatialTightening fSpatial;
  uint32_t fRank;  ///< 0 when no detail comes back.
  std::array<Coring, 2> fCoring;
};
