/*
 * Builds small TIFFs and DNGs around JPEG streams by rearranging or patching an encoder's finished
 * stream. An encoded scene is mostly taken apart by SplitJPEG, put together again by LaidOut as a
 * strip and perhaps a separate stream of tables, and handed to PictureTIFF or to a MinimalDNG
 * directory. The picture data go into the TiffBuilder first, since the directory needs the offset
 * that Add returns, and Finish comes last. Nothing is shared between calls.
 */
#include "support/jpeg_tiffs.h"

#include <algorithm>
#include <initializer_list>

#include "metadata/records/tag_codes.h"
#include "support/byte_picture.h"
#include "support/tiff_builder.h"

namespace test {

// Sets the tags from the coding and only then removes those in fRemoved, so a removal wins over
// any value, also over the tile and table tags.
Bytes PictureTIFF(const PictureCoding& coding) {
  TiffBuilder builder;
  std::vector<double> offsets;
  std::vector<double> byteCounts;
  uint32_t rowsPerStrip = coding.fHeight;
  if (coding.fStrip) {
    offsets.push_back(builder.Add(*coding.fStrip));
    byteCounts.push_back(coding.fStrip->size());
  } else {
    // One row with three samples to a pixel: 8 pixels of 8 bits make 24 bytes, so a height of 6
    // puts the strips at first, first + 24 and so on up to first + 120.
    const uint32_t stripBytes = coding.fWidth * 3 * coding.fBits / 8;
    const uint32_t first = builder.Add(Bytes(size_t{stripBytes} * coding.fHeight, 0x40));
    for (uint32_t strip = 0; strip < coding.fHeight; ++strip) {
      offsets.push_back(first + strip * stripBytes);
      byteCounts.push_back(stripBytes);
    }
    rowsPerStrip = 1;
  }
  // Shortens the list and never lengthens it: of six counts, fByteCounts 2 keeps two and the
  // default keeps all. At 0 the list is empty and the tag is not set below.
  byteCounts.resize(std::min<size_t>(byteCounts.size(), coding.fByteCounts));
  TiffDirectory directory;
  directory.Set(kTagImageWidth, kTypeLong, {1.0 * coding.fWidth})
      .Set(kTagImageLength, kTypeLong, {1.0 * coding.fHeight})
      .Set(kTagBitsPerSample, kTypeShort, {1.0 * coding.fBits, 1.0 * coding.fBits, 1.0 * coding.fBits})
      .Set(kTagCompression, kTypeShort, {1.0 * coding.fCompression})
      .Set(kTagPhotometricInterpretation, kTypeShort, {1.0 * coding.fPhotometric})
      .Set(kTagSamplesPerPixel, kTypeShort, {3})
      .Set(kTagRowsPerStrip, kTypeLong, {1.0 * rowsPerStrip})
      .Set(kTagStripOffsets, kTypeLong, offsets)
      .Set(kTagSampleFormat, kTypeShort,
           {1.0 * coding.fSampleFormat, 1.0 * coding.fSampleFormat, 1.0 * coding.fSampleFormat})
      .Set(kTagPredictor, kTypeShort, {1.0 * coding.fPredictor})
      .Set(kTagPlanarConfiguration, kTypeShort, {1.0 * coding.fPlanarConfiguration});
  if (!byteCounts.empty()) directory.Set(kTagStripByteCounts, kTypeLong, byteCounts);
  if (coding.fJPEGTables) directory.SetBytes(kTagJPEGTables, kTypeUndefined, *coding.fJPEGTables);
  if (coding.fTileSize) {
    directory.Set(kTagTileWidth, kTypeLong, {1.0 * coding.fWidth})
        .Set(kTagTileLength, kTypeLong, {1.0 * coding.fHeight});
  }
  for (const uint32_t tag : coding.fRemoved) directory.Remove(tag);
  return builder.Finish(directory);
}

// Walks the segments from behind the two-byte start marker to the start of scan (0xDA). Only
// quantisers, Huffman tables and a baseline frame are kept, so application segments such as JFIF's
// drop out.
JPEGParts SplitJPEG(const Bytes& jpeg) {
  JPEGParts parts;
  size_t at = 2;
  while (jpeg.at(at + 1) != 0xDA) {
    // The length counts its own two bytes but not the marker's, hence the 2: a length of 0x0043,
    // or 67, makes a segment of 69 bytes.
    const size_t end = at + 2 + (size_t{jpeg.at(at + 2)} << 8 | jpeg.at(at + 3));
    const Bytes segment(jpeg.begin() + static_cast<ptrdiff_t>(at), jpeg.begin() + static_cast<ptrdiff_t>(end));
    if (segment[1] == 0xDB) parts.fQuantisers.push_back(segment);
    if (segment[1] == 0xC4) parts.fHuffmanTables.push_back(segment);
    if (segment[1] == 0xC0) parts.fFrame = segment;
    at = end;
  }
  // Runs to the end of the stream with the end-of-image marker, which is why LaidOut adds no end
  // to a strip.
  parts.fScan.assign(jpeg.begin() + static_cast<ptrdiff_t>(at), jpeg.end());
  return parts;
}

// The strip always keeps the frame and the scan, and only the tables move. A JPEGTables value is a
// stream of its own, so it gets a start and an end marker around its tables.
std::pair<Bytes, std::optional<Bytes>> LaidOut(const JPEGParts& parts, JPEGTablesIn tablesIn) {
  const Bytes start = {0xFF, 0xD8};
  const Bytes end = {0xFF, 0xD9};
  const auto joined = [](std::initializer_list<std::vector<Bytes>> segments) {
    Bytes bytes;
    for (const auto& part : segments) {
      for (const Bytes& segment : part) bytes.insert(bytes.end(), segment.begin(), segment.end());
    }
    return bytes;
  };
  const auto& [quantisers, huffmanTables, frame, scan] = parts;
  switch (tablesIn) {
    case JPEGTablesIn::kEachStrip: return {joined({{start}, quantisers, {frame}, huffmanTables, {scan}}), {}};
    case JPEGTablesIn::kTablesTag:
      return {joined({{start, frame, scan}}), joined({{start}, quantisers, huffmanTables, {end}})};
    case JPEGTablesIn::kTablesTagQuantisers:
      return {joined({{start, frame}, huffmanTables, {scan}}), joined({{start}, quantisers, {end}})};
    case JPEGTablesIn::kTablesTagHuffman:
      return {joined({{start}, quantisers, {frame, scan}}), joined({{start}, huffmanTables, {end}})};
  }
  return {};
}

Bytes TwelveBitJPEGTIFF(JPEGTablesIn tablesIn) {
  JPEGParts parts = SplitJPEG(JudgeEncodeJPEG(MakeScene(32, 16), {.h = 1, .v = 1, .storeAsRGB = true}));
  // Byte 1 of the segment is the marker's code, and byte 4, behind the two-byte length, is the
  // precision. Both change together, as a baseline frame (0xC0) allows 8 bits only.
  parts.fFrame[1] = 0xC1;
  parts.fFrame[4] = 12;
  const auto [strip, tables] = LaidOut(parts, tablesIn);
  return PictureTIFF({.fWidth = 32,
                      .fHeight = 16,
                      .fCompression = kCompressionJPEG,
                      .fBits = 12,
                      .fRemoved = {kTagSampleFormat, kTagPredictor},
                      .fStrip = strip,
                      .fJPEGTables = tables});
}

Bytes DCTCodedDNG(std::optional<JPEGTablesIn> tablesIn) {
  // The stream goes in as the encoder wrote it, with every segment, as it does not pass through
  // SplitJPEG.
  if (!tablesIn) {
    TiffBuilder builder;
    const Bytes jpeg = JudgeEncodeJPEG(MakeScene(8, 6));
    const uint32_t offset = builder.Add(jpeg);
    return builder.Finish(MinimalDNG(8, 6, offset)
                              .Set(kTagCompression, kTypeShort, {kCompressionJPEG})
                              .Set(kTagStripByteCounts, kTypeLong, {1.0 * jpeg.size()}));
  }

  const auto [strip, tables] = LaidOut(SplitJPEG(JudgeEncodeJPEG(MakeScene(8, 6, 1))), *tablesIn);
  TiffBuilder builder;
  const uint32_t offset = builder.Add(strip);
  TiffDirectory directory = MinimalDNG(8, 6, offset)
                                .Set(kTagCompression, kTypeShort, {kCompressionJPEG})
                                .Set(kTagStripByteCounts, kTypeLong, {1.0 * strip.size()});
  if (tables) directory.SetBytes(kTagJPEGTables, kTypeUndefined, *tables);
  return builder.Finish(directory);
}

Bytes HeightAfterScanDNG() {
  // The frame's height is 0, and a segment of its own gives it before the stream's end.
  Bytes jpeg = JudgeEncodeJPEG(MakeScene(32, 32, 1));
  constexpr uint8_t kBaselineFrame[] = {0xFF, 0xC0};
  // Behind the marker come two bytes of length and one of precision, so the height is in bytes 5
  // and 6. Without a match the index is the stream's size, and at() throws.
  const size_t frame = size_t(std::ranges::search(jpeg, kBaselineFrame).begin() - jpeg.begin());
  jpeg.at(frame + 5) = 0;
  jpeg.at(frame + 6) = 0;
  // Goes in before the two-byte end marker: the marker 0xFFDC (DNL), a length of 4 that counts
  // itself, and the height 0x0020, which is 32.
  jpeg.insert(jpeg.end() - 2, {0xFF, 0xDC, 0x00, 0x04, 0x00, 0x20});
  TiffBuilder builder;
  const uint32_t offset = builder.Add(jpeg);
  // One tile as large as the picture takes the place of the strip, so the strip tags have to go.
  return builder.Finish(MinimalDNG(32, 32)
                            .Remove(kTagStripOffsets)
                            .Remove(kTagStripByteCounts)
                            .Set(kTagBitsPerSample, kTypeShort, {8})
                            .Set(kTagCompression, kTypeShort, {kCompressionJPEG})
                            .Set(kTagTileWidth, kTypeShort, {32})
                            .Set(kTagTileLength, kTypeShort, {32})
                            .Set(kTagTileOffsets, kTypeLong, {1.0 * offset})
                            .Set(kTagTileByteCounts, kTypeLong, {1.0 * jpeg.size()}));
}

}  // namespace test
