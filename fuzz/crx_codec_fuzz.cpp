// The CRX codec alone: a stream's description from the last bytes of the input, small enough that a few bytes reach
// every tile, and the coded data from the rest; every reduction, every tile plane, then the mosaic rows. Either the
// full decoder takes the whole data, or the partial decoder takes the header block and then, for each tile plane,
// the bytes that it asks for, in a buffer of their own.

#include <vector>

#include "raw/canon/crx/codec.h"
#include "raw_reader_input.h"

// Drives one codec handle through its whole life: create, feed, prepare each reduction, decode the
// tile planes, read the rows, destroy. Knob bytes shape the header and choose the full or the
// partial decoder, and both go through the same loops. Results of the decoding calls are ignored
// on purpose of reach: rows are still read after a tile plane fails, and a reduction that cannot
// be prepared is skipped while the handle stays in use.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const RawReaderInput input(data, size);
  // Gives even sides from 44 to 202: a byte of 100 becomes 2 * (22 + 20) = 84.
  const auto side = [&](size_t i) { return static_cast<int32_t>(2 * (22 + input.Byte(i) % 80)); };
  const int32_t width = side(0);
  const int32_t height = side(1);
  // A tile is never larger than the picture. Equal sides give a single tile in that direction.
  const int32_t tileWidth = std::min(width, side(2));
  const int32_t tileHeight = std::min(height, side(3));
  // One knob value in eight selects a single plane of 8 bits with both of the next two fields at
  // 0. The others have four planes of 9 to 15 bits.
  const bool onePlane = input.Byte(4) % 8 == 0;
  const xlase::XlaseHeader header{0x100,
                                  width,
                                  height,
                                  tileWidth,
                                  tileHeight,
                                  onePlane ? 8 : static_cast<int32_t>(9 + input.Byte(5) % 7),
                                  onePlane ? 1 : 4,
                                  onePlane ? 0 : static_cast<int32_t>(input.Byte(6) % 4),
                                  onePlane ? 0 : static_cast<int32_t>(input.Byte(7) % 4),
                                  static_cast<int32_t>(input.Byte(8) % 4),
                                  static_cast<int32_t>(input.Byte(9) % 2),
                                  static_cast<int32_t>(input.Byte(10) % 2),
                                  static_cast<int32_t>(input.Word(11) % 2048 + 1)};
  if (input.fFile.empty()) return 0;
  const bool partial = input.Byte(13) % 2 != 0;
  xlase::Xlase codec;
  xlase::IXlaseDecoder& full = *codec.GetDecoder();
  xlase::IXlasePartialDecoder& part = *codec.GetPartialDecoder();
  xlase::XlaseHandle handle = nullptr;
  const auto file = input.fFile;
  const auto headerSize = static_cast<size_t>(header.headerSize);
  if (partial) {
    if (part.CreateHandle(&header, &handle) != xlase::kResultOk) return 0;
    // The header block must be there in full, from 1 to 2048 bytes. This check also keeps the
    // subtraction of headerSize further down from wrapping.
    if (file.size() < headerSize || part.SetHeaderData(handle, file.data(), headerSize) != xlase::kResultOk) {
      part.DestroyHandle(handle);
      return 0;
    }
  } else {
    if (full.CreateHandle(&header, &handle) != xlase::kResultOk) return 0;
    full.SetInputData(handle, file.data(), file.size());
  }
  // Stays 0 if the count cannot be had, and then no tile plane is decoded.
  uint32_t tiles = 0;
  partial ? part.GetTileCount(handle, &tiles) : full.GetTileCount(handle, &tiles);
  const auto planes = static_cast<uint32_t>(header.planeCount);
  // The bound is included, so a header with 3 levels is tried at reductions 0 to 3 on the same
  // handle.
  for (uint32_t reduction = 0; reduction <= static_cast<uint32_t>(header.levels); ++reduction) {
    if ((partial ? part.PrepareOutput(handle, reduction) : full.PrepareOutput(handle, reduction)) != xlase::kResultOk) {
      continue;
    }
    // One index covers tiles and planes: with four planes, 5 is plane 1 of tile 1.
    for (uint32_t i = 0; i < tiles * planes; ++i) {
      if (!partial) {
        full.DecodeTilePlane(handle, i / planes, i % planes);
        continue;
      }
      uint64_t offset = 0;
      uint64_t size = 0;
      if (part.GetTileDataRange(handle, i / planes, i % planes, &offset, &size) != xlase::kResultOk) continue;
      const uint64_t rest = file.size() - headerSize;
      // Offsets count from the end of the header block. Comparing size with what is left avoids a
      // sum that could overflow: with 100 bytes left, offset 90 and size 20 fail because 20 > 10.
      if (offset > rest || size > rest - offset) continue;
      // A copy of exactly the requested size lets a sanitizer notice a read past its end, which
      // would go unseen inside the larger input.
      const std::vector<uint8_t> bytes(file.begin() + static_cast<std::ptrdiff_t>(headerSize + offset),
                                       file.begin() + static_cast<std::ptrdiff_t>(headerSize + offset + size));
      part.DecodeTilePlaneFrom(handle, bytes.data(), bytes.size(), i / planes, i % planes);
    }
    uint32_t w = 0;
    uint32_t h = 0;
    partial ? part.GetImageSize(handle, reduction, &w, &h) : full.GetImageSize(handle, reduction, &w, &h);
    // Samples take two bytes from 9 bits up. A picture of 100 by 50 with four planes of 14 bits
    // needs 100 * 4 * 2 * 50 = 40000 bytes. Starting from uint64_t keeps the product out of 32
    // bits.
    const uint64_t bytes = uint64_t{w} * planes * (header.bitsPerSample >= 9 ? 2 : 1) * h;
    std::vector<uint8_t> rows(bytes);
    partial ? part.GetDecodeData(handle, 0, h, rows.data(), rows.size())
            : full.GetDecodeData(handle, 0, h, rows.data(), rows.size());
  }
  partial ? part.DestroyHandle(handle) : full.DestroyHandle(handle);
  return 0;
}
