/*
 * Cuts an image into tiles, encodes them and appends them to the stream. WriteImage either goes
 * from tile to tile itself or leaves the work to DoWriteTiles, which uses several threads. Both
 * send pixels through WriteTile, which fetches, reorders, narrows, predicts and folds them as the
 * directory entry asks, and WriteData then sees to byte order and compression. EndTile is told
 * where each tile starts, so tiles must reach the stream one after another.
 */
#include <algorithm>
#include <mutex>
#include <vector>

#include "foundation/host/host.h"
#include "foundation/host/parallel_for.h"
#include "foundation/streams/memory_stream.h"
#include "negative/codecs/byte_compression.h"
#include "negative/codecs/lossless_jpeg.h"
#include "negative/codecs/predictor.h"
#include "negative/codecs/sample_packing.h"
#include "negative/codecs/tile_order.h"
#include "negative/tiff/ifd.h"
#include "negative/writer/basic_tag_set.h"
#include "negative/writer/image_writer.h"

namespace {

dng_rect AreaOfTile(const dng_ifd& ifd, uint32_t tile) {
  // Tiles are numbered row by row: with 3 across, tile 5 is row 1, column 2.
  return ifd.TileArea(tile / ifd.TilesAcross(), tile % ifd.TilesAcross());
}

/// The type in which the encoder wants its samples.
PixelType WorkingType(const dng_ifd& ifd, const dng_image& image) {
  // Lossless JPEG gets 16-bit samples even from an 8-bit image, so this case comes before the
  // choice of bytes below.
  if (ifd.fCompression == kCompressionJPEG && !ifd.IsFloatingPoint() && image.PixelSize() <= 2)
    return PixelType::kUint16;
  const bool onlyLowBytes = ifd.fBitsPerSample[0] == 8 && image.GetPixelType() == PixelType::kUint16;
  return onlyLowBytes ? PixelType::kUint8 : image.GetPixelType();
}

/// Takes every `folding` pixels of a row for one.
dng_pixel_buffer Folded(const dng_pixel_buffer& pixels, uint32_t folding) {
  // The result shares the memory of the pixels. A folding of 2 turns 8 pixels of 1 plane into 4
  // pixels of 2 planes, so the width must divide evenly.
  Require(pixels.fArea.W() % folding == 0);
  return {dng_rect::OfSize(pixels.fArea.H(), pixels.fArea.W() / folding),
          0,
          pixels.fPlanes * folding,
          pixels.fPixelType,
          PlanarConfiguration::kInterleaved,
          pixels.fData};
}

}  // namespace

void dng_image_writer::WriteImage(dng_host& host, const dng_ifd& ifd, dng_basic_tag_set& tags, dng_stream& stream,
                                  const dng_image& image, uint32_t folding) {
  if (HasInterleavedRows(ifd)) {
    dng_ifd plain = ifd;
    // The factor goes back to 1 because the wrapped image already supplies the rows interleaved.
    plain.fRowInterleaveFactor = 1;
    return WriteImage(host, plain, tags, stream, dng_row_interleaved_image(image, ifd.fRowInterleaveFactor), folding);
  }

  const bool isCompressed = ifd.fCompression != kCompressionNone;
  if (isCompressed && ifd.TilesPerImage() > 1 && host.PerformAreaTaskThreads() > 1) {
    return DoWriteTiles(host, ifd, tags, stream, image, folding);
  }

  TileBuffers buffers;
  for (uint32_t tile = 0; tile < ifd.TilesPerImage(); ++tile) {
    const dng_rect area = AreaOfTile(ifd, tile);
    // A compressed tile is encoded as one piece and needs all its rows at once. Plain samples can
    // follow each other in bands, which keeps the buffer small.
    const uint32_t rows = isCompressed ? area.H() : RowsPerBand(ifd, area, ifd.fSamplesPerPixel * image.PixelSize());
    const uint64_t start = stream.Position();
    ForEachBand(area, rows, [&](const dng_rect& band) {
      host.SniffForAbort();
      WriteTile(host, ifd, stream, image, band, folding, buffers);
    });
    tags.EndTile(stream, tile, start);
  }
}

void dng_image_writer::DoWriteTiles(dng_host& host, const dng_ifd& ifd, dng_basic_tag_set& tags, dng_stream& stream,
                                    const dng_image& image, uint32_t folding) {
  const TempStreamSniffer onlyBetweenTiles(stream, nullptr);
  const bool bigEndian = stream.BigEndian();
  // Each thread has its own buffers, so no two encode in the same memory.
  std::vector<TileBuffers> buffers(host.PerformAreaTaskThreads());

  // A tile that is done before its turn is left for the thread that fills the gap, so that nobody waits.
  std::mutex mutex;
  std::vector<std::unique_ptr<dng_memory_stream>> finished(ifd.TilesPerImage());
  uint32_t next = 0;

  ParallelFor(host, ifd.TilesPerImage(), [&](uint32_t tile, uint32_t thread) {
    dng_host tileHost(&host.Allocator());
    auto encoded = std::make_unique<dng_memory_stream>(host.Allocator());
    // WriteTile asks its stream whether to swap bytes, so the temporary one needs the byte order
    // of the real one.
    encoded->SetBigEndian(bigEndian);
    WriteTile(tileHost, ifd, *encoded, image, AreaOfTile(ifd, tile), folding, buffers[thread]);
    encoded->Flush();
    encoded->SetReadPosition(0);

    const std::lock_guard lock(mutex);
    finished[tile] = std::move(encoded);
    // If tiles 1 and 2 are done first, they stay in the list, and the thread that brings tile 0
    // writes 0, 1 and 2. The lock covers the copying too, so the stream, the tags and the counter
    // have one user at a time.
    for (; next < finished.size() && finished[next]; ++next) {
      const auto due = std::move(finished[next]);
      const uint64_t start = stream.Position();
      due->CopyToStream(stream, due->Length());
      tags.EndTile(stream, next, start);
    }
  });
}

void dng_image_writer::WriteTile(dng_host& host, const dng_ifd& ifd, dng_stream& stream, const dng_image& image,
                                 const dng_rect& area, uint32_t folding, TileBuffers& buffers) {
  dng_pixel_buffer pixels = buffers.fPixels.Pixels(host, area, 0, ifd.fSamplesPerPixel, WorkingType(ifd, image));
  // Where a tile reaches past the edge of the image, it is filled with zeros.
  image.Get(pixels, EdgeOption::kZero);

  if (ifd.fSubTileBlockRows > 1) ReorderSubTileBlocks(host, ifd, pixels, buffers.fScratch);
  if (ifd.IsFloatingPoint()) {
    pixels =
        NarrowFloats(pixels, ifd.fBitsPerSample[0], /*bigEndian24=*/stream.BigEndian() && !UsesFloatPredictor(ifd));
  }
  EncodePredictor(host, ifd, pixels, buffers);
  // Folding comes after the predictor, which works on the true neighbours and planes.
  if (folding > 1) pixels = Folded(pixels, folding);
  WriteData(host, ifd, stream, pixels, buffers);
}

void dng_image_writer::EncodePredictor(dng_host& host, const dng_ifd& ifd, dng_pixel_buffer& pixels,
                                       TileBuffers& buffers) {
  Require(IsPredictorEncodable(ifd), "Unsupported predictor");
  Require(pixels.fRowStep >= 0, "Row step may not be negative");
  ApplyPredictor(host, ifd, pixels, buffers.fScratch);
}

void dng_image_writer::WriteData(dng_host& host, const dng_ifd& ifd, dng_stream& stream, dng_pixel_buffer& pixels,
                                 TileBuffers& buffers) {
  // JPEG has a byte order of its own, so the encoder gets the samples unswapped.
  if (ifd.fCompression == kCompressionJPEG) return LosslessJPEGEncode(pixels, ifd.fBitsPerSample[0], stream);

  // Swapping must come before compression, while the samples are still whole. The float predictor
  // has already split them into bytes in a fixed order.
  if (stream.SwapBytes() && !UsesFloatPredictor(ifd)) ByteSwapBuffer(pixels);
  const std::span<const uint8_t> bytes = SamplesOf<uint8_t>(pixels);
  switch (ifd.fCompression) {
    case kCompressionNone: return stream.Put(bytes);
    case kCompressionLZW:
      // The buffer is reserved for the worst case, since compression can also make data longer.
      return stream.Put(CompressLZW(bytes, buffers.fCompressed.Reserve(host, MaxLZWSize(bytes.size()))));
    case kCompressionDeflate:
      return stream.Put(
          Deflate(bytes, buffers.fCompressed.Reserve(host, MaxDeflatedSize(bytes.size())), ifd.fCompressionQuality));
    default: ThrowProgramError("Unsupported compression");
  }
}
