#include "render/cache/cache_stage.h"

#include <array>
#include <functional>
#include <optional>
#include <utility>

#include "foundation/core/tile_iterator.h"
#include "foundation/scratch/tiled_image.h"

#include "render/cache/cached_pipe.h"
#include "render/pipe/image_io.h"
#include "render/pipe/pipe.h"

namespace {

class zv_cache_stage final : public zv_pipe_stage {
 public:
  zv_cache_stage(std::unique_ptr<zv_pipe> inner, const zv_cache_image_spec& spec, const dng_fingerprint& fingerprint)
      : zv_pipe_stage({.fPlanes = spec.fPlanes}), fSource(std::move(inner), spec, fingerprint) {
    if (spec.fPixelType == PixelType::kFloat) {
      fSupports32 = true;
    } else {
      fSupports16 = Samples16::kEither;
    }
  }

  ~zv_cache_stage() override {
    if (fPinned) fSource.Entry().UnpinTiles();
  }

  /// The cells stay kept from here until the pipe goes. Let go of whenever no tile happened to be reading them, they
  /// were all marked discardable and kept again, under the lock that every tile's read takes, which held the other
  /// threads up: a screen pass's tiles waited up to half a millisecond there. Where the renders before have computed
  /// them all, as they have for nearly every move of a slider, the tiles read them without taking the entry's lock.
  /// A pipe that computes the pieces of a kept image would keep them as long as that image, so its reads keep them only
  /// while they last.
  void Prepare(const zv_stage_setup& setup) override {
    fSource.Restrict(setup.fArea, setup.fThreadCount);
    fHeld = {};
    if (!HoldsReadsForRun(setup.fPipe.Memory())) return;
    if (!std::exchange(fPinned, true)) fSource.Entry().PinTiles();
    if (fSource.Entry().HoldsComputed(setup.fArea)) fHeld = setup.fArea;
  }

  dng_rect SourceGrid() const override { return fSource.Entry().Image().RepeatingTile(); }

  // Float stages that take the tile in strips then convert the kept samples straight from the cache's memory: copying
  // them into the tile first cost as much again as the conversion. A tile that crosses the cache's tiles, as those of
  // a screen's intermediate pass do, is lent in their pieces: copied into the tile whole, its stages ran on 100 KB
  // that the nearest cache could not hold, at a third more a pixel than in strips.
  bool LendSamples(const dng_rect& area, const std::function<void(std::span<const zv_pipe_buffer_16>)>& read) override {
    const zv_image& image = fSource.Entry().Image();
    if (!fHeld.Contains(area) || !IsFullRange16(image) || image.GetPixelType() == PixelType::kUint8) return false;
    const dng_tile_iterator pieces(image, area);
    const uint64_t count = pieces.TileCount();
    if (count == 0 || count > kMostLentPieces) return false;
    std::array<std::optional<dng_const_tile_buffer>, kMostLentPieces> held;
    std::array<zv_pipe_buffer_16, kMostLentPieces> samples;
    uint64_t covered = 0;
    for (size_t index = 0; index < count; ++index) {
      const dng_rect piece = pieces.Tile(index) & area;
      // Each piece in memory of its own rather than one sample for all.
      if (piece.IsEmpty() || image.IsConstantArea(piece)) return false;
      const dng_const_tile_buffer& tile = held[index].emplace(image, piece);
      if (tile.fColStep != 1 || tile.fRowStep <= 0 || tile.fPlaneStep <= 0) return false;
      static_cast<dng_pixel_buffer&>(samples[index]) = tile;
      covered += piece.PixelCount();
    }
    // Where the area reaches beyond the image, the image reads what lies there.
    if (covered != area.PixelCount()) return false;
    read(std::span(samples).first(count));
    return true;
  }

  void Process16InPlace(zv_pipe_worker& worker, zv_pipe_buffer_16& buffer, const dng_rect&) override {
    Read(worker, buffer);
  }
  void Process32InPlace(zv_pipe_worker& worker, zv_pipe_buffer_32& buffer, const dng_rect&) override {
    Read(worker, buffer);
  }

 private:
  void Read(const zv_pipe_worker& worker, const zv_pipe_buffer& buffer) {
    if (fHeld.Contains(buffer.Area())) return ReadArea(fSource.Entry().Image(), buffer);
    const zv_use_stage_result_cache_tiles pin(fSource.Entry());
    fSource.ComputeCells(buffer.Area(), worker.Sniffer());
    ReadArea(fSource.Entry().Image(), buffer);
  }

  zv_cached_pipe fSource;
  bool fPinned = false;
  dng_rect fHeld;  ///< Computed, and kept while the pipe stands.
};

}  // namespace

void AppendStage_Cache(zv_pipe& pipe, std::unique_ptr<zv_pipe> inner, const zv_cache_image_spec& spec,
                       const dng_fingerprint& fingerprint) {
  // Stages that are worth caching have wide margins, which weigh less on large tiles.
  inner->SetMaxTileSide(zv_cache_stage_entry::kPieceSide);
  pipe.Append<zv_cache_stage>(std::move(inner), spec, fingerprint);
}
