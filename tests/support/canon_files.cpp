/*
 * Builds complete CR2 and CRW files in memory from samples and a few camera facts, so that tests
 * need no real photographs. For a CR2, samples are put in slice order, coded as a lossless JPEG
 * stream and wrapped in a chain of TIFF directories; small raws take the same wrapper but have a
 * coder of their own for luminance and chroma. For a CRW, the raw data and the camera's records
 * are nested as heaps, the inner ones finished first because the outer ones contain their bytes.
 * Two generators make samples to fill the pictures with.
 */
#include "support/canon_files.h"

#include <algorithm>
#include <bit>
#include <cstdlib>

#include "foundation/image/pixel_buffer.h"
#include "foundation/streams/memory_stream.h"
#include "negative/codecs/lossless_jpeg.h"
#include "support/bit_writer.h"
#include "support/images.h"
#include "support/tiff_builder.h"

namespace test {
namespace {

constexpr uint32_t kTagSlices = 0xC640;
constexpr uint32_t kCompressionOldJPEG = 6;

}  // namespace

// The samples come apart from the picture so that the second frame of a dual-pixel sensor can be
// coded with the same geometry as the first.
std::vector<uint8_t> EncodeCR2Frame(const CR2Picture& picture, const std::vector<uint16_t>& samples) {
  // The camera's order: every row of the first slice, then of the next.
  std::vector<uint16_t> stream;
  stream.reserve(samples.size());
  // The loop runs once more than there are full slices, for the rest of the width. A width of 10
  // with two slices of 4 gives columns 0 to 3, 4 to 7 and 8 to 9; with no slices the single pass
  // is plain row order.
  for (uint32_t slice = 0; slice <= picture.fSlices; ++slice) {
    const uint32_t left = slice * picture.fSliceWidth;
    const uint32_t right = slice < picture.fSlices ? left + picture.fSliceWidth : picture.fWidth;
    for (uint32_t row = 0; row < picture.fHeight; ++row) {
      for (uint32_t col = left; col < right; ++col) stream.push_back(samples[row * picture.fWidth + col]);
    }
  }
  const uint32_t rows = picture.fRowsPerFrameRow;
  // Rows packed together show up as more components: 2 components with 2 rows per frame row make a
  // frame of 4.
  const uint32_t c = picture.fComponents * rows;
  const uint32_t frameWidth = picture.fFrameWidth != 0 ? picture.fFrameWidth : picture.fWidth / picture.fComponents;
  // The height follows from the sample count, so a frame of other proportions still holds them
  // all. For 8 by 4 samples and 2 components the frame is 4 wide and 32 / (4 * 2) = 4 high; with
  // two rows packed into one it is 2 high.
  const auto frameHeight = static_cast<uint32_t>(stream.size() / (uint64_t{frameWidth} * c));
  const dng_rect frame = dng_rect::OfSize(frameHeight, frameWidth);
  const dng_pixel_buffer pixels(frame, 0, c, PixelType::kUint16, PlanarConfiguration::kInterleaved, stream.data());
  dng_memory_stream out;
  LosslessJPEGEncode(pixels, picture.fBits, out);
  // Written bytes may still sit in the stream's buffer, so they are flushed before the vector is
  // taken.
  out.Flush();
  return out.AsVector();
}

// Works out the same frame size as EncodeCR2Frame, but from the picture's width and height, so
// fSamples may be empty.
std::vector<uint8_t> CR2FrameHeader(const CR2Picture& picture) {
  const uint32_t c = picture.fComponents * picture.fRowsPerFrameRow;
  const uint32_t width = picture.fFrameWidth != 0 ? picture.fFrameWidth : picture.fWidth / picture.fComponents;
  const auto height = static_cast<uint32_t>(uint64_t{picture.fWidth} * picture.fHeight / (uint64_t{width} * c));
  const auto put16 = [](std::vector<uint8_t>& bytes, uint32_t value) {
    bytes.push_back(static_cast<uint8_t>(value >> 8));
    bytes.push_back(static_cast<uint8_t>(value));
  };
  // The start of the image, then the marker of a lossless frame with Huffman coding.
  std::vector<uint8_t> bytes = {0xFF, 0xD8, 0xFF, 0xC3};
  // A JPEG segment's length counts its own two bytes but not the marker: here 2, then 1 for the
  // depth, 4 for the size, 1 for the component count, and 3 for each component.
  put16(bytes, 8 + 3 * c);
  bytes.push_back(static_cast<uint8_t>(picture.fBits));
  put16(bytes, height);
  put16(bytes, width);
  bytes.push_back(static_cast<uint8_t>(c));
  for (uint32_t id = 1; id <= c; ++id) bytes.insert(bytes.end(), {static_cast<uint8_t>(id), 0x11, 0});
  // One table of one code, for the difference of 0.
  bytes.insert(bytes.end(), {0xFF, 0xC4});
  put16(bytes, 2 + 1 + 16 + 1);
  bytes.push_back(0);
  for (uint32_t length = 1; length <= 16; ++length) bytes.push_back(length == 1 ? 1 : 0);
  bytes.push_back(0);
  bytes.insert(bytes.end(), {0xFF, 0xDA});
  // Two bytes of length, one for the component count and three closing parameters make the 6; each
  // component adds its id and its table.
  put16(bytes, 6 + 2 * c);
  bytes.push_back(static_cast<uint8_t>(c));
  for (uint32_t id = 1; id <= c; ++id) bytes.insert(bytes.end(), {static_cast<uint8_t>(id), 0});
  // Predictor 1, the sample to the left, then two zero parameters. The end marker follows at once,
  // with no coded data between.
  bytes.insert(bytes.end(), {1, 0, 0, 0xFF, 0xD9});
  return bytes;
}

std::vector<double> CR2SlicesEntry(const CR2Picture& picture) {
  // An empty entry makes WrapInCR2 leave the tag out. A width of 10 with two slices of 4 gives 2,
  // 4, 2.
  if (picture.fSlices == 0) return {};
  const uint32_t last = picture.fWidth - picture.fSlices * picture.fSliceWidth;
  return {double(picture.fSlices), double(picture.fSliceWidth), double(last)};
}

std::vector<uint8_t> WrapInCR2(const std::vector<uint8_t>& jpeg, const std::string& model, uint32_t iso,
                               const std::vector<double>& slices, const std::vector<uint8_t>& secondJPEG) {
  // A directory needs the offset of the one after it, so the chain is built from its end: the
  // second raw directory if there is one, the raw one, the two empty ones, and the first in
  // Finish.
  TiffBuilder builder;
  // The header of a CR2 file goes on with its name and version, and the offset of the raw directory.
  const uint32_t header = builder.Add({'C', 'R', 2, 0, 0, 0, 0, 0});
  const uint32_t data = builder.Add(jpeg);

  TiffDirectory raw;
  raw.Set(kTagCompression, kTypeShort, {kCompressionOldJPEG})
      .Set(kTagStripOffsets, kTypeLong, {double(data)})
      .Set(kTagStripByteCounts, kTypeLong, {double(jpeg.size())});
  if (!slices.empty()) raw.Set(kTagSlices, kTypeShort, slices);
  // An offset of 0 ends a chain of TIFF directories.
  uint32_t after = 0;
  if (!secondJPEG.empty()) {
    const uint32_t secondData = builder.Add(secondJPEG);
    // Starting from a copy keeps the compression and the slices the same for both frames; only the
    // place and size of the data change.
    TiffDirectory second = raw;
    second.Set(kTagStripOffsets, kTypeLong, {double(secondData)})
        .Set(kTagStripByteCounts, kTypeLong, {double(secondJPEG.size())});
    after = builder.Add(second);
  }
  const uint32_t rawOffset = builder.Add(raw, after);
  TiffDirectory empty;
  empty.Set(kTagImageWidth, kTypeShort, {1}).Set(kTagImageLength, kTypeShort, {1});
  // The first of the two added is the later in the chain, as it is the one that points to the raw
  // directory.
  const uint32_t third = builder.Add(empty, rawOffset);
  const uint32_t second = builder.Add(empty, third);

  TiffDirectory exif;
  exif.Set(kTagISOSpeedRatings, kTypeShort, {double(iso)});
  const uint32_t exifOffset = builder.Add(exif);
  TiffDirectory first;
  first.SetText(kTagMake, "Canon")
      .SetText(kTagModel, model)
      .Set(kTagOrientation, kTypeShort, {1})
      .Set(kTagImageWidth, kTypeShort, {1})
      .Set(kTagImageLength, kTypeShort, {1})
      .Set(kTagExifIFD, kTypeLong, {double(exifOffset)});
  std::vector<uint8_t> file = builder.Finish(first, second);
  // The four zero bytes kept at the start now take the raw directory's offset, lowest byte first,
  // which was not known until that directory was placed.
  for (uint32_t i = 0; i < 4; ++i) file[header + 4 + i] = static_cast<uint8_t>(rawOffset >> (8 * i));
  return file;
}

std::vector<uint8_t> WriteCR2(const CR2Picture& picture) {
  const std::vector<uint8_t> second =
      picture.fSecondFrame.empty() ? std::vector<uint8_t>() : EncodeCR2Frame(picture, picture.fSecondFrame);
  return WrapInCR2(EncodeCR2Frame(picture, picture.fSamples), picture.fModel, picture.fISO, CR2SlicesEntry(picture),
                   second);
}

std::vector<uint16_t> MosaicSamples(uint32_t width, uint32_t height, uint32_t bits) {
  std::vector<uint16_t> samples(size_t{width} * height);
  const double top = (1 << bits) - 1;
  for (uint32_t row = 0; row < height; ++row) {
    for (uint32_t col = 0; col < width; ++col) {
      const auto r = static_cast<int32_t>(row);
      const auto c = static_cast<int32_t>(col);
      // Halved coordinates let the four samples of a 2 by 2 cell see the same point of the scene,
      // while the parities choose channel 0, 1, 1 or 2. The weights add up to 0.9, which stays
      // below the top value as long as both functions stay within 0 and 1.
      const double value = 0.8 * SmoothScene(r / 2, c / 2, (row % 2) + (col % 2)) + 0.1 * Noise(r, c, 0);
      samples[size_t{row} * width + col] = static_cast<uint16_t>(value * top);
    }
  }
  return samples;
}

std::vector<uint16_t> PlaceSamples(uint32_t width, uint32_t height, uint32_t bits) {
  std::vector<uint16_t> samples(size_t{width} * height);
  const uint32_t mask = (1u << bits) - 1;
  for (uint32_t row = 0; row < height; ++row) {
    uint16_t* line = &samples[size_t{row} * width];
    for (uint32_t col = 0; col < width; ++col) {
      // Unsigned products wrap round, so this is a cheap hash that gives the same noise on every
      // run.
      uint32_t noise = (row * 0x9E3779B1u) ^ (col * 0x85EBCA77u);
      noise ^= noise >> 15;
      // A step down adds 11 and a step right adds 3, before noise of 0 to 15. The mask wraps the
      // ramp instead of clipping it: at 12 bits, row 400 and column 0 give 4400 - 4096 = 304 plus
      // noise.
      line[col] = static_cast<uint16_t>((row * 11 + col * 3 + (noise & 15)) & mask);
    }
  }
  return samples;
}

}  // namespace test

#include "support/canon_encoders.h"

namespace test {
namespace {

// The size and offset of a record are not kept here; Heap finds them as it lays out the data.
struct HeapRecord {
  uint16_t fTag;
  std::vector<uint8_t> fData;
};

// Writes the lowest byte first and drops whatever lies above the given size: 0x1810 in two bytes
// is 10 18.
void PutLE(std::vector<uint8_t>& bytes, uint32_t value, uint32_t size) {
  for (uint32_t i = 0; i < size; ++i) bytes.push_back(static_cast<uint8_t>(value >> (8 * i)));
}

/// A heap: the records' data, then their table, then the table's offset; offsets count from the heap's start.
std::vector<uint8_t> Heap(const std::vector<HeapRecord>& records) {
  std::vector<uint8_t> heap;
  std::vector<uint32_t> offsets;
  for (const HeapRecord& record : records) {
    // Taken before the data goes in, and counted from this heap's own start, so a finished heap
    // can be put inside another without changing its offsets.
    offsets.push_back(static_cast<uint32_t>(heap.size()));
    heap.insert(heap.end(), record.fData.begin(), record.fData.end());
    // Keeps the next record, or the table, on an even offset. The filler is not part of the size
    // that the table states.
    if (heap.size() % 2 != 0) heap.push_back(0);
  }
  const auto table = static_cast<uint32_t>(heap.size());
  PutLE(heap, static_cast<uint32_t>(records.size()), 2);
  for (size_t i = 0; i < records.size(); ++i) {
    PutLE(heap, records[i].fTag, 2);
    PutLE(heap, static_cast<uint32_t>(records[i].fData.size()), 4);
    PutLE(heap, offsets[i], 4);
  }
  // A reader starts from these last four bytes. With one record of 3 bytes, the data and filler
  // take 0 to 3, the table 4 to 15, and the offset, 4, stands at 16.
  PutLE(heap, table, 4);
  return heap;
}

std::vector<uint8_t> Shorts(std::initializer_list<uint32_t> values) {
  std::vector<uint8_t> bytes;
  for (const uint32_t value : values) PutLE(bytes, value, 2);
  return bytes;
}

}  // namespace

std::vector<uint8_t> WriteCRW(const CRWPicture& picture) {
  std::vector<uint8_t> names;
  for (const char c : picture.fMake) names.push_back(static_cast<uint8_t>(c));
  // The zero parts the make from the model. The later resize asks for one byte more than the names
  // take, so the model ends in a zero as well, however long it is.
  names.push_back(0);
  for (const char c : picture.fModel) names.push_back(static_cast<uint8_t>(c));
  // The record holds 32 bytes, or as many as a longer name needs.
  names.resize(std::max<size_t>(names.size() + 1, 32), 0);
  const uint32_t w = picture.fRawWidth;
  const uint32_t h = picture.fRawHeight;
  std::vector<uint8_t> decoder;
  for (const uint32_t value : {picture.fTable, 0u, 0u, 0u}) PutLE(decoder, value, 4);
  // The sensor's record has 17 values of two bytes, 34 bytes in all, which is the number it opens
  // with. The last column and row are stored counting from 0, hence the - 1.
  std::vector<HeapRecord> exifRecords = {
      {0x1031, Shorts({34, w, h, 0, 0, 0, 0, w - 1, h - 1, 0, 0, 0, 0, 0, 0, 0, 0})},
      {0x1835, decoder},
  };
  for (const auto& [tag, values] : picture.fRecords) {
    std::vector<uint8_t> bytes;
    for (const uint16_t value : values) PutLE(bytes, value, 2);
    exifRecords.push_back({tag, bytes});
  }
  // Inner heaps come first: this one and the camera's go into the properties, and those into the
  // root beside the raw data.
  const std::vector<uint8_t> exif = Heap(exifRecords);
  const std::vector<uint8_t> camera = Heap({{0x080a, names}});
  std::vector<HeapRecord> propertyRecords = {{0x300b, exif}, {0x3007, camera}};
  if (picture.fImageWidth != 0) {
    // As the EOS 300D writes it: the size, square pixels (1.0 as a float), no rotation, and the depths of the
    // camera's JPEG, its components and colour.
    std::vector<uint8_t> image;
    for (const uint32_t value : {picture.fImageWidth, picture.fImageHeight, 0x3F800000u, 0u, 8u, 24u, 0x0101u}) {
      PutLE(image, value, 4);
    }
    propertyRecords.insert(propertyRecords.begin(), {0x1810, image});
  }
  const std::vector<uint8_t> properties = Heap(propertyRecords);
  const std::vector<uint8_t> root = Heap({{0x2005, picture.fRawData}, {0x300a, properties}});

  std::vector<uint8_t> file = {'I', 'I'};
  // The header is 26 bytes long (2 + 4 + 8 + 4 + 4 + 4), so this offset points to the root heap
  // right behind it. A field added to the header would have to change it too.
  PutLE(file, 26, 4);
  for (const char c : std::string_view("HEAPCCDR")) file.push_back(static_cast<uint8_t>(c));
  PutLE(file, 0x00010002, 4);
  PutLE(file, 0, 4);
  PutLE(file, 0, 4);
  file.insert(file.end(), root.begin(), root.end());
  return file;
}

std::vector<uint8_t> CanonCompressedRawData(const std::vector<uint16_t>& samples, uint32_t width, uint32_t table,
                                            bool lowBits) {
  std::vector<uint8_t> data;
  std::vector<uint16_t> high = samples;
  // Samples of 12 bits are split, because the block coder takes 10 at most: 1001 goes in as 250
  // with low bits of 1. The low bits of the whole picture stand before the table and the blocks.
  if (lowBits) {
    data = CanonLowBits(samples);
    for (uint16_t& sample : high) sample = static_cast<uint16_t>(sample >> 2);
  }
  data.resize(data.size() + 514, 0);
  // Samples after the last whole block of 64 are not coded, though their low bits are already in
  // the data.
  const std::vector<uint8_t> coded = EncodeCanonCompressed(high, width, table);
  data.insert(data.end(), coded.begin(), coded.end());
  return data;
}

std::vector<uint8_t> CanonPackedRawData(const std::vector<uint16_t>& samples, uint32_t width, bool interlaced) {
  // Samples that do not fill a last row are dropped.
  const size_t height = samples.size() / width;
  std::vector<uint8_t> data;
  const auto putRow = [&](size_t row) {
    // The one flag chooses both the order of rows and the layout of each group: interlaced data
    // keeps its low bits in bytes of their own, the other kind is a string of bits. The width must
    // be a multiple of 8.
    const auto bytes = PackCanon10(std::span(samples).subspan(row * width, width), interlaced);
    data.insert(data.end(), bytes.begin(), bytes.end());
  };
  // Five interlaced rows are stored as 0, 2, 4, 1, 3.
  for (size_t row = 0; row < height; row += interlaced ? 2 : 1) putRow(row);
  if (interlaced) {
    for (size_t row = 1; row < height; row += 2) putRow(row);
  }
  return data;
}

}  // namespace test

namespace test {
namespace {

// JPEG segments store their 16-bit numbers high byte first, unlike the rest of these files.
void PutBE(std::vector<uint8_t>& bytes, uint32_t value) {
  bytes.push_back(static_cast<uint8_t>(value >> 8));
  bytes.push_back(static_cast<uint8_t>(value));
}

/// Every difference category has a code of five bits: category c is the code c.
void PutDifference(BitWriter& writer, int32_t difference) {
  // A difference of -3 has category 2 and bits -3 + 3 = 0, so 00010 and then 00 are written. A
  // difference of 0 is its five-bit code alone.
  const auto magnitude = static_cast<uint32_t>(std::abs(difference));
  const auto category = static_cast<uint32_t>(std::bit_width(magnitude));
  writer.Put(category, 5);
  const int32_t bits = difference < 0 ? difference + (1 << category) - 1 : difference;
  writer.Put(static_cast<uint32_t>(bits), category);
}

/// Two luminance samples, then Cb and Cr, for each pair of columns; each row starts from the first pixel above it.
std::vector<uint8_t> EncodeYCbCr(const std::vector<std::array<uint16_t, 3>>& pixels, uint32_t width, uint32_t height) {
  std::vector<uint8_t> bytes = {0xFF, 0xD8, 0xFF, 0xC3};
  PutBE(bytes, 8 + 3 * 3);
  bytes.push_back(15);
  PutBE(bytes, height);
  PutBE(bytes, width);
  bytes.push_back(3);
  // Luminance twice as wide as chroma.
  const uint8_t sampling[] = {0x21, 0x11, 0x11};
  for (uint8_t id = 1; id <= 3; ++id) bytes.insert(bytes.end(), {id, sampling[id - 1], 0});
  bytes.insert(bytes.end(), {0xFF, 0xC4});
  PutBE(bytes, 2 + 1 + 16 + 17);
  bytes.push_back(0);
  // JPEG numbers codes of one length upwards from 0 in the order of their values. With all 17
  // codes at five bits and the values ascending, each category is its own code, which
  // PutDifference depends on.
  for (uint32_t length = 1; length <= 16; ++length) bytes.push_back(length == 5 ? 17 : 0);
  for (uint8_t category = 0; category <= 16; ++category) bytes.push_back(category);
  bytes.insert(bytes.end(), {0xFF, 0xDA});
  PutBE(bytes, 6 + 2 * 3);
  bytes.push_back(3);
  for (uint8_t id = 1; id <= 3; ++id) bytes.insert(bytes.end(), {id, 0});
  bytes.insert(bytes.end(), {1, 0, 0});

  BitWriter writer(BitWriter::Stuffing::kZeroAfterFF);
  // Prediction starts from half the range of 15 bits, 1 << 14, as lossless JPEG has it for the
  // first sample of a scan.
  std::array<int32_t, 3> first = {0x4000, 0x4000, 0x4000};
  // Without pixels the headers still carry the full width and height, but no difference is coded.
  for (uint32_t row = 0; row < height && !pixels.empty(); ++row) {
    std::array<int32_t, 3> predicted = first;
    const auto* line = &pixels[size_t{row} * width];
    // Columns are taken in pairs that share one Cb and one Cr, so the width has to be even.
    for (uint32_t col = 0; col < width; col += 2) {
      for (uint32_t i = 0; i < 2; ++i) {
        // The second luminance sample is predicted from the first of its own pair, and the first
        // from the last of the pair before.
        PutDifference(writer, line[col + i][0] - predicted[0]);
        predicted[0] = line[col + i][0];
      }
      for (uint32_t c = 1; c < 3; ++c) {
        // Only the even column's chroma is written; whatever the odd column holds is lost.
        PutDifference(writer, line[col][c] - predicted[c]);
        predicted[c] = line[col][c];
      }
    }
    // Set after the row is coded, so that the next row starts from the pixel above it and not from
    // this row's right end.
    first = {line[0][0], line[0][1], line[0][2]};
  }
  // The scan ends on whole bytes filled with ones.
  writer.PadTo(8, 1);
  const std::vector<uint8_t> scan = writer.Finish();
  bytes.insert(bytes.end(), scan.begin(), scan.end());
  bytes.insert(bytes.end(), {0xFF, 0xD9});
  return bytes;
}

}  // namespace

std::vector<uint8_t> WriteSmallRawCR2(const SmallRawPicture& picture) {
  const uint32_t w = picture.fWidth;
  const uint32_t h = picture.fHeight;
  // The camera's order: slice by slice, then blocks of the slice width moved as a reader will move them back.
  std::vector<std::array<uint16_t, 3>> sliced;
  // Works as in EncodeCR2Frame, but moves whole pixels of three values. Without pixels nothing is
  // gathered, and the frame becomes a header with an empty scan.
  for (uint32_t slice = 0; slice <= picture.fSlices && !picture.fYCC.empty(); ++slice) {
    const uint32_t left = slice * picture.fSliceWidth;
    const uint32_t right = slice < picture.fSlices ? left + picture.fSliceWidth : w;
    for (uint32_t row = 0; row < h; ++row) {
      for (uint32_t col = left; col < right; ++col) sliced.push_back(picture.fYCC[size_t{row} * w + col]);
    }
  }
  std::vector<std::array<uint16_t, 3>> stream = sliced;
  if (picture.fInterleave > 0) {
    const size_t s = picture.fSliceWidth;
    const size_t half = picture.fInterleave;
    // Reads from sliced and writes to stream, since moving blocks within one array would overwrite
    // some before they were read.
    for (size_t pos = 0; pos < stream.size(); ++pos) {
      const size_t block = pos / s;
      const size_t j = block % (2 * half);
      // The first half of a group takes its even blocks and the second half its odd ones. With
      // half at 2, blocks 0, 1, 2, 3 of the stream come from 0, 2, 1, 3. The order of pixels
      // inside a block stays as it was.
      const size_t moved = block - j + (j < half ? 2 * j : 2 * (j - half) + 1);
      stream[pos] = sliced[moved * s + pos % s];
    }
  }
  return WrapInCR2(EncodeYCbCr(stream, w, h), picture.fModel, picture.fISO, {});
}

}  // namespace test
