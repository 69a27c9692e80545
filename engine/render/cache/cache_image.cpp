/*
 * An image whose pixels a pipe computes on demand into a cache entry, which images of the same
 * fingerprint share. A read pins the entry's tiles, has the missing cells computed, and then
 * passes to the entry's own image. HoldForReading skips the computing and succeeds only where the
 * cells are already there.
 */
#include "render/cache/cache_image.h"

#include "foundation/host/parallel_for.h"
#include "render/cache/cached_pipe.h"

namespace {

class zv_cache_image final : public dng_image {
 public:
  zv_cache_image(std::unique_ptr<zv_pipe> pipe, const zv_cache_image_spec& spec, const dng_fingerprint& fingerprint)
      : dng_image(spec.fBounds, spec.fPlanes, spec.fPixelType), fSource(std::move(pipe), spec, fingerprint) {}

  dng_rect RepeatingTile() const override { return Result().RepeatingTile(); }

  /// The clone is an ordinary image, with all its pixels computed.
  std::unique_ptr<dng_image> Clone() const override {
    zv_host host;
    auto copy = MakeImageLike(host, *this);
    ParallelForTiles(host, fBounds, copy->RepeatingTile(),
                     [&](const dng_rect& tile, uint32_t) { copy->CopyArea(*this, tile, 0, fPlanes); });
    return copy;
  }

  void AcquireTileBuffer(dng_tile_buffer& buffer, const dng_rect& area, bool dirty) const override {
    // The pixels belong to every user of the entry, so writing to them would change the others'
    // pictures.
    Require(!dirty, "Request for dirty tile in zv_cache_image");
    const zv_use_stage_result_cache_tiles pin(fSource.Entry());
    fSource.ComputeCells(area, nullptr);
    Result().AcquireTileBuffer(buffer, area, dirty);
    // This second pin outlasts the call, until ReleaseTileBuffer. It is taken while the scoped one
    // still holds, and last, so that an exception above leaves no pin behind.
    fSource.Entry().PinTiles();
  }

  void ReleaseTileBuffer(dng_tile_buffer& buffer) const override {
    // The buffer goes first, while the pin still keeps the memory it points into.
    Result().ReleaseTileBuffer(buffer);
    fSource.Entry().UnpinTiles();
  }

  std::shared_ptr<const dng_image> HoldComputed(const dng_rect& area) const {
    zv_cache_stage_entry& entry = fSource.Entry();
    // Pinned before the test, since cells found computed could otherwise be discarded before they
    // were held.
    entry.PinTiles();
    if (!entry.HoldsComputed(area)) {
      entry.UnpinTiles();
      return nullptr;
    }
    return {&Result(), [&entry](const dng_image*) { entry.UnpinTiles(); }};
  }

 protected:
  /// Asks for all cells at once, so that the reader can turn to another while one is being computed elsewhere.
  void DoGet(dng_pixel_buffer& buffer) const override {
    const zv_use_stage_result_cache_tiles pin(fSource.Entry());
    fSource.ComputeCells(buffer.fArea, nullptr);
    Result().Get(buffer);
  }

 private:
  const zv_image& Result() const { return fSource.Entry().Image(); }

  mutable zv_cached_pipe fSource;
};

}  // namespace

std::shared_ptr<const dng_image> HoldForReading(const dng_image& image, const dng_rect& area) {
  if (const auto* cached = dynamic_cast<const zv_cache_image*>(&image)) return cached->HoldComputed(area);
  // An ordinary image needs no pin and stays its owner's, so the deleter does nothing.
  return {&image, [](const dng_image*) {}};
}

std::unique_ptr<dng_image> MakeCacheImage(std::unique_ptr<zv_pipe> pipe, const zv_cache_image_spec& spec,
                                          const dng_fingerprint& fingerprint) {
  Require(pipe != nullptr, "zv_cache_image with NULL backing pipe");
  Require(fingerprint.IsValid(), "Bad tile set");
  return std::make_unique<zv_cache_image>(std::move(pipe), spec, fingerprint);
}
