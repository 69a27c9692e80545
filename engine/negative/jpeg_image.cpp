/*
 * Compresses an image into separate lossy JPEG tiles held in memory, and digests them. Encode
 * settles the layout and quality, then lets the writer fill the tiles in parallel. FindDigest
 * hashes the stored tiles in parallel too, and CombineTileDigests joins the results in a fixed
 * order.
 */
#include "negative/jpeg_image.h"

#include "foundation/core/errors.h"
#include "foundation/host/parallel_for.h"
#include "foundation/image/image.h"
#include "foundation/streams/memory_stream.h"
#include "negative/negative.h"
#include "negative/writer/image_layout.h"
#include "negative/writer/image_writer.h"

namespace {

/// Scene-referred data needs more, because it is yet to be given its contrast.
int32_t QualityFor(const dng_negative& negative, const dng_image& image) {
  constexpr uint64_t kLargePixelCount = 5'000'000;
  // An image of the original's final size counts as large however few pixels it has. Otherwise
  // 3000 by 2000, 6 million, is large and gets 11 or 10, while 1500 by 1000 gets 10 or 8.
  const bool isLarge =
      image.Bounds().PixelCount() > kLargePixelCount || image.Size() == negative.OriginalDefaultFinalSize();
  if (negative.IsSceneReferred()) return isLarge ? 11 : 10;
  return isLarge ? 10 : 8;
}

}  // namespace

void dng_jpeg_image::Encode(dng_host& host, const dng_negative& negative, dng_image_writer& writer,
                            const dng_image& image) {
  dng_ifd ifd = DescribeImage(image, kPhotometricLinearRaw);
  ifd.fBitsPerSample.fill(8);
  ifd.fCompressionQuality = QualityFor(negative, image);
  UseLossyJPEGTiles(ifd);

  fImageSize = image.Size();
  fTileSize = ifd.TileArea(0, 0).Size();
  fUsesStrips = false;
  fJPEGTables.reset();
  fTiles.clear();
  // Sized before the threads start, so that each writes to its own slot without a lock.
  fTiles.resize(ifd.TilesPerImage());

  // One set per thread, reused from tile to tile.
  std::vector<TileBuffers> buffers(host.PerformAreaTaskThreads());
  ParallelFor(host, ifd.TilesPerImage(), [&](uint32_t tile, uint32_t thread) {
    dng_host tileHost(&host.Allocator());
    dng_memory_stream stream(host.Allocator());
    // With 5 tiles across, tile 7 is row 1, column 2.
    const dng_rect area = ifd.TileArea(tile / ifd.TilesAcross(), tile % ifd.TilesAcross());
    writer.WriteTile(tileHost, ifd, stream, image, area, /*folding=*/1, buffers[thread]);
    stream.Flush();
    fTiles[tile] = stream.AsMemoryBlock(host.Allocator());
  });
}

dng_fingerprint dng_jpeg_image::FindDigest(dng_host& host) const {
  std::vector<dng_fingerprint> digests(fTiles.size());
  ParallelFor(host, static_cast<uint32_t>(fTiles.size()), [&](uint32_t tile, uint32_t) {
    Require(fTiles[tile] != nullptr, "Missing JPEG tile");
    digests[tile] = FingerprintOf(fTiles[tile]->Span());
  });
  return CombineTileDigests(digests, fJPEGTables.get());
}

dng_fingerprint CombineTileDigests(std::span<const dng_fingerprint> digests, const dng_memory_block* tables) {
  dng_md5_printer printer;
  // Order counts: the same tiles arranged differently give another digest.
  for (const dng_fingerprint& digest : digests) printer.Process(digest);
  if (tables) printer.Process(FingerprintOf(tables->Span()));
  return printer.Result();
}
