#include "render/pyramid/negative_levels.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "foundation/core/tile_iterator.h"
#include "foundation/host/host.h"
#include "foundation/host/parallel_for.h"
#include "foundation/scratch/tiled_image.h"
#include "kernels/geometry/downsample.h"
#include "negative/engine_negative.h"
#include "render/operations/statistics.h"
#include "render/pyramid/box_pyramid.h"

namespace {

constexpr uint32_t kLongestUnreducedSide = 128;
constexpr AreaSize kBlock{2, 2};

dng_rect Doubled(const dng_rect& area) { return {2 * area.t, 2 * area.l, 2 * area.b, 2 * area.r}; }

/// Takes the means of the blocks of `samples` into `level`, which covers half as many rows and columns.
void ReduceInto(const dng_pixel_buffer& samples, const dng_rect& area, dng_pixel_buffer& level, const dng_rect& into) {
  const auto src = samples.Stack<uint16_t>(area.t, area.l);
  const auto dst = level.Stack<uint16_t>(into.t, into.l);
  for (uint32_t plane = 0; plane < level.fPlanes; ++plane) {
    gDownsampleKernels.BoxDownsample16(src[plane], dst[plane], SizeOf(into), kBlock);
  }
}

/// A run of the level's rows or columns, whose blocks lie within one of the picture's tiles unless `fStraddles`.
struct Run {
  int32_t fFirst;
  int32_t fEnd;
  bool fStraddles;
};

/// Cuts the level's rows or columns from `first` to `end`, whose blocks begin at `source` in the picture, where the
/// lines of the picture's grid of tiles (through `anchor`, every `pitch`) cut them.
std::vector<Run> CutAtTiles(int32_t first, int32_t end, int32_t source, int32_t anchor, int32_t pitch) {
  std::vector<Run> runs;
  int32_t from = first;
  const int32_t sourceEnd = source + 2 * (end - first);
  // The first line of the grid after the run's first sample.
  int32_t line = source + 1 + ((anchor - source - 1) % pitch + pitch) % pitch;
  for (; line < sourceEnd; line += pitch) {
    const int32_t offset = line - source;
    const int32_t block = first + offset / 2;
    if (from < block) runs.push_back({from, block, false});
    from = block;
    // A line within a block: the block takes samples of two tiles.
    if (offset % 2 == 1) runs.push_back({block, ++from, true});
  }
  if (from < end) runs.push_back({from, end, false});
  return runs;
}

/// Halves a piece of one of the level's tiles. The blocks are read where the picture's tiles keep them, without the
/// copy that a pipe makes of all it reads, except those that lie beyond the picture, straddle two of its tiles or
/// lie in a tile of one value.
class PieceHalver {
 public:
  PieceHalver(const zv_image& image, dng_point origin) : fImage(image), fOrigin(origin) {}

  void Halve(dng_image& half, const dng_rect& piece, std::vector<uint16_t>& spare) const {
    dng_dirty_tile_buffer level(half, piece);
    const dng_rect source = Doubled(piece) + fOrigin;
    if (!fImage.Bounds().Contains(source)) return Copied(source, level, piece, spare);
    const dng_rect tile = fImage.RepeatingTile();
    for (const Run& rows : CutAtTiles(piece.t, piece.b, source.t, tile.t, tile.H())) {
      for (const Run& cols : CutAtTiles(piece.l, piece.r, source.l, tile.l, tile.W())) {
        const dng_rect into(rows.fFirst, cols.fFirst, rows.fEnd, cols.fEnd);
        const dng_rect area = Doubled(into) + fOrigin;
        if (rows.fStraddles || cols.fStraddles || fImage.IsConstantArea(area)) {
          Copied(area, level, into, spare);
          continue;
        }
        const dng_const_tile_buffer samples(fImage, area);
        if (samples.ColStep() != 1) {
          Copied(area, level, into, spare);
          continue;
        }
        ReduceInto(samples, area, level, into);
      }
    }
  }

 private:
  /// Through a copy of the area, whose parts beyond the picture repeat its edges.
  void Copied(const dng_rect& area, dng_pixel_buffer& level, const dng_rect& into, std::vector<uint16_t>& spare) const {
    spare.resize(area.PixelCount() * fImage.Planes());
    dng_pixel_buffer samples(area, 0, fImage.Planes(), PixelType::kUint16, PlanarConfiguration::kPlanar, spare.data());
    fImage.Get(samples, EdgeOption::kRepeat, 1, 1);
    ReduceInto(samples, area, level, into);
  }

  const zv_image& fImage;
  dng_point fOrigin;
};

/// The means are of linear light, so that fine detail keeps its brightness.
std::unique_ptr<dng_image> Halve(dng_host& host, const dng_image& image, dng_point origin, const dng_rect& bounds,
                                 TileOrder order) {
  auto half = MakeImage(host, bounds, image.Planes(), image.GetPixelType());
  const auto* const tiled = dynamic_cast<const zv_image*>(&image);
  if (image.GetPixelType() != PixelType::kUint16 || !tiled || !dynamic_cast<const zv_image*>(half.get())) {
    BuildPyramidLevel(host, image, *half, {2, 2}, bounds, {.fOrigin = origin, .fOrder = order});
    return half;
  }
  std::vector<dng_rect> pieces;
  const dng_rect tile = half->RepeatingTile();
  if (order == TileOrder::kReverse) {
    for (const dng_rect& piece : dng_tile_reverse_iterator(tile, bounds)) pieces.push_back(piece);
  } else {
    for (const dng_rect& piece : dng_tile_iterator(tile, bounds)) pieces.push_back(piece);
  }
  const PieceHalver halver(*tiled, origin);
  std::vector<std::vector<uint16_t>> spares(std::max(host.PerformAreaTaskThreads(), 1u));
  ParallelFor(host, static_cast<uint32_t>(pieces.size()),
              [&](uint32_t index, uint32_t thread) { halver.Halve(*half, pieces[index], spares[thread]); });
  return half;
}

}  // namespace

std::optional<dng_rect> NextLevelBounds(const dng_rect& area) {
  if (std::max(area.H(), area.W()) <= kLongestUnreducedSide) return std::nullopt;
  return dng_rect::OfSize((area.H() + 1) / 2, (area.W() + 1) / 2);
}

void zv_negative::BuildLevels(dng_host& host) {
  Require(FullImage() != nullptr, "No stage 3 image");
  for (uint32_t level = 1; level < kLevelCount; ++level) {
    const dng_rect area = LevelBounds(level - 1);
    const std::optional<dng_rect> bounds = NextLevelBounds(area);
    // A level that the reader made is of no use once the picture has been reduced to a proxy.
    if (fLevelImages[level] && fLevelImages[level]->Bounds() != bounds) fLevelImages[level].reset();
    if (!bounds) return;

    // The full image was written from the top down, so its last rows are the likeliest to be still in memory when it
    // is larger than the budget: the first level starts from them, and the save, which reads from the top, then
    // starts from the rows that the first level read last. Each level after it starts where the one before ended.
    const TileOrder order = level % 2 == 1 ? TileOrder::kReverse : TileOrder::kForward;
    if (!fLevelImages[level]) fLevelImages[level] = Halve(host, *LevelImage(level - 1), area.TL(), *bounds, order);
    if (const dng_image* mask = LevelTransparencyMask(level - 1); mask && !fLevelMasks[level]) {
      fLevelMasks[level] = Halve(host, *mask, area.TL(), *bounds, order);
    }
  }
}

void zv_negative::CalculateFlareForLog(dng_host& host) {
  if (!IsStage3Float() || !FullImage()) return;
  // Where the picture reaches true black, twelve stops below the white that it is shown with will do.
  fFlare = std::exp2(-12 - BaselineExposure());
  for (const zv_sample_range& range : GetMinMax32(host, *LevelImage(StatsLevel()))) {
    if (range.fMin > 0) fFlare = std::min<double>(fFlare, range.fMin);
  }
}
