/*
 * Builds CR2 files in memory for tests. WriteCR2 has EncodeSlices reorder the samples and pack
 * them as lossless JPEG, then lays the directories around that data and finally patches the raw
 * directory's offset into the header. MosaicSamples makes the repeatable sensor data to put in
 * such a file.
 */
#include "canon_files.h"

#include "foundation/image/pixel_buffer.h"
#include "foundation/streams/memory_stream.h"
#include "negative/codecs/lossless_jpeg.h"
#include "support/images.h"
#include "support/tiff_builder.h"

namespace test {
namespace {

constexpr uint32_t kTagSlices = 0xC640;
constexpr uint32_t kCompressionOldJPEG = 6;

std::vector<uint8_t> EncodeSlices(const CR2Picture& picture) {
  // The camera's order: every row of the first slice, then of the next.
  std::vector<uint16_t> stream;
  stream.reserve(picture.fSamples.size());
  // fSlices counts the slices before the last, hence the <=. A width of 10 with 2 slices of 4
  // gives columns 0-3, 4-7 and 8-9; with no slices, one pass takes the full width.
  for (uint32_t slice = 0; slice <= picture.fSlices; ++slice) {
    const uint32_t left = slice * picture.fSliceWidth;
    const uint32_t right = slice < picture.fSlices ? left + picture.fSliceWidth : picture.fWidth;
    for (uint32_t row = 0; row < picture.fHeight; ++row) {
      for (uint32_t col = left; col < right; ++col) stream.push_back(picture.fSamples[row * picture.fWidth + col]);
    }
  }
  const uint32_t c = picture.fComponents;
  // The encoder sees the reordered stream as plain rows of width / c pixels with c samples each,
  // so the width must be a multiple of c.
  const dng_rect frame = dng_rect::OfSize(picture.fHeight, picture.fWidth / c);
  const dng_pixel_buffer pixels(frame, 0, c, PixelType::kUint16, PlanarConfiguration::kInterleaved, stream.data());
  dng_memory_stream out;
  LosslessJPEGEncode(pixels, picture.fBits, out);
  out.Flush();
  return out.AsVector();
}

}  // namespace

std::vector<uint8_t> WriteCR2(const CR2Picture& picture) {
  TiffBuilder builder;
  // The header of a CR2 file goes on with its name and version, and the offset of the raw directory.
  const uint32_t header = builder.Add({'C', 'R', 2, 0, 0, 0, 0, 0});
  const std::vector<uint8_t> jpeg = EncodeSlices(picture);
  const uint32_t data = builder.Add(jpeg);

  TiffDirectory raw;
  raw.Set(kTagCompression, kTypeShort, {kCompressionOldJPEG})
      .Set(kTagStripOffsets, kTypeLong, {double(data)})
      .Set(kTagStripByteCounts, kTypeLong, {double(jpeg.size())});
  if (picture.fSlices > 0) {
    const uint32_t last = picture.fWidth - picture.fSlices * picture.fSliceWidth;
    raw.Set(kTagSlices, kTypeShort, {double(picture.fSlices), double(picture.fSliceWidth), double(last)});
  }
  const uint32_t rawOffset = builder.Add(raw);
  // Directories are added last to first, because each one needs the offset of the next: first,
  // second, third, raw. The two between are fillers that hold the raw directory in fourth place.
  TiffDirectory empty;
  empty.Set(kTagImageWidth, kTypeShort, {1}).Set(kTagImageLength, kTypeShort, {1});
  const uint32_t third = builder.Add(empty, rawOffset);
  const uint32_t second = builder.Add(empty, third);

  TiffDirectory exif;
  exif.Set(kTagISOSpeedRatings, kTypeShort, {double(picture.fISO)});
  const uint32_t exifOffset = builder.Add(exif);
  TiffDirectory first;
  first.SetText(kTagMake, "Canon")
      .SetText(kTagModel, picture.fModel)
      .Set(kTagOrientation, kTypeShort, {1})
      .Set(kTagImageWidth, kTypeShort, {1})
      .Set(kTagImageLength, kTypeShort, {1})
      .Set(kTagExifIFD, kTypeLong, {double(exifOffset)});
  std::vector<uint8_t> file = builder.Finish(first, second);
  // Fills the four zero bytes after 'C', 'R', 2, 0, lowest byte first: an offset of 0x1234 is
  // stored as 34 12 00 00.
  for (uint32_t i = 0; i < 4; ++i) file[header + 4 + i] = static_cast<uint8_t>(rawOffset >> (8 * i));
  return file;
}

std::vector<uint16_t> MosaicSamples(uint32_t width, uint32_t height, uint32_t bits) {
  std::vector<uint16_t> samples(size_t{width} * height);
  const double top = (1 << bits) - 1;
  for (uint32_t row = 0; row < height; ++row) {
    for (uint32_t col = 0; col < width; ++col) {
      const auto r = static_cast<int32_t>(row);
      const auto c = static_cast<int32_t>(col);
      // The halved coordinates give all four sites of a 2 x 2 cell one point of the scene, and the
      // sum of the parities picks the plane: 0 and 1 on even rows, 1 and 2 on odd ones, an RGGB
      // pattern. Noise varies by site.
      const double value = 0.8 * SmoothScene(r / 2, c / 2, (row % 2) + (col % 2)) + 0.1 * Noise(r, c, 0);
      samples[size_t{row} * width + col] = static_cast<uint16_t>(value * top);
    }
  }
  return samples;
}

}  // namespace test
