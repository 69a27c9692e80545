// The CRX codec against streams of our own encoder: every level count, tiles that do and do not divide the planes or
// share coefficients with their neighbours, the low-pass band predicted from the line above or per column; its checks
// of a stream's description; and streams that lie.

#include <gmock/gmock.h>

#include <atomic>
#include <random>
#include <thread>

#include "../reading.h"
#include "foundation/streams/stream.h"
#include "ingest/read_negative.h"
#include "negative/sensor/linearization_info.h"
#include "negative/sensor/mosaic_info.h"
#include "raw/canon/cr3_reader.h"
#include "raw/canon/crx/codec.h"
#include "raw/vendor_reader.h"
#include "support/crx_files.h"
#include "support/raises.h"

namespace {

using namespace xlase;

// Planes and Mosaic work at this depth: samples from -8192 to 8191, with mid-grey at 8192. Layouts
// that leave fBits out are compared with such mosaics, so the encoder's default has to agree.
constexpr uint32_t kBits = 14;

/// Signed plane samples: smooth with noise, a flat stretch that runs code, and the extremes of the range.
std::vector<std::vector<int32_t>> Planes(uint32_t planes, uint32_t width, uint32_t height, uint32_t seed) {
  // A fixed seed repeats the planes from run to run, but standard libraries may implement the
  // distribution differently. Tests therefore compare with the planes themselves, not with stored
  // numbers.
  std::mt19937 random(seed);
  std::uniform_int_distribution<int32_t> noise(-40, 40);
  const int32_t half = 1 << (kBits - 1);
  std::vector<std::vector<int32_t>> out(planes, std::vector<int32_t>(size_t{width} * height));
  for (uint32_t p = 0; p < planes; ++p) {
    for (uint32_t y = 0; y < height; ++y) {
      for (uint32_t x = 0; x < width; ++x) {
        // A sawtooth from -3000 to 2999, with noise from -3040 to 3039, well inside the 14-bit
        // range. Along a row it climbs 97 a sample and drops back after about 62, which gives the
        // wavelet bands sharp edges as well as slopes.
        int32_t v = static_cast<int32_t>(x * 97 + y * 41 + p * 500) % 6000 - 3000 + noise(random);
        if (y % 7 == 3 && x < width / 2) v = 0;  // Runs of zeros and of equal values.
        if (y % 7 == 5) v = 1234;
        // The two extremes, -8192 and 8191, become 0 and 16383 once encoding 0 adds its median.
        // Rows 1 and 2 are not among the flat rows above, so nothing else sets these samples.
        if (x == 1 && y == 1) v = -half;
        if (x == 2 && y == 2) v = half - 1;
        out[p][size_t{y} * width + x] = v;
      }
    }
  }
  return out;
}

/// The mosaic that encoding 0 (or 1, signed) with layout 0 makes of four planes.
std::vector<uint16_t> Mosaic(const std::vector<std::vector<int32_t>>& planes, uint32_t width, uint32_t height,
                             uint32_t encoding) {
  std::vector<uint16_t> out(size_t{width} * height);
  // Encoding 1 stores signed values, so nothing is added and the cast below keeps their two's
  // complement: -8192 becomes 57344.
  const int32_t median = encoding == 0 ? 1 << (kBits - 1) : 0;
  for (uint32_t y = 0; y < height; ++y) {
    for (uint32_t x = 0; x < width; ++x) {
      // Each 2 x 2 cell takes one sample from each plane, in row order. For x = 3, y = 2 the slot
      // is 1 and the sample is the one at (1, 1) of plane 1. Width and height have to be even.
      const uint32_t slot = (y % 2) * 2 + x % 2;
      out[size_t{y} * width + x] = static_cast<uint16_t>(median + planes[slot][size_t{y / 2} * (width / 2) + x / 2]);
    }
  }
  return out;
}

/// Decodes a stream with the codec, as the engine drives it, into 16-bit mosaic rows.
int32_t Decode(const test::CrxStream& stream, std::vector<uint16_t>& out) {
  // The order matters: a handle from the header, then the input, then the output buffer, then each
  // tile plane, and the rows last. The first error from creating, preparing or decoding ends the
  // run and is returned, which lets the tests of damaged streams use this helper too.
  XlaseDecoder decoder;
  XlaseHandle handle = nullptr;
  if (const int32_t r = decoder.CreateHandle(&stream.fHeader, &handle); r != kResultOk) return r;
  uint32_t width = 0;
  uint32_t height = 0;
  uint32_t tiles = 0;
  decoder.GetImageSize(handle, 0, &width, &height);
  decoder.GetTileCount(handle, &tiles);
  decoder.SetInputData(handle, stream.fBytes.data(), stream.fBytes.size());
  if (const int32_t r = decoder.PrepareOutput(handle, 0); r != kResultOk) return r;
  const auto planes = static_cast<uint32_t>(stream.fHeader.planeCount);
  // One counter covers all planes of a tile before the next tile: with four planes, i = 6 is plane
  // 2 of tile 1.
  for (uint32_t i = 0; i < tiles * planes; ++i) {
    if (const int32_t r = decoder.DecodeTilePlane(handle, i / planes, i % planes); r != kResultOk) return r;
  }
  // The image size is that of one plane. A mosaic of 64 x 48 has planes of 32 x 24, and 32 x 24 x
  // 4 = 3072 samples is the whole mosaic.
  out.assign(size_t{width} * height * planes, 0);
  // Rows are counted in plane rows, each giving two mosaic rows; the buffer's size is in bytes,
  // two a sample.
  return decoder.GetDecodeData(handle, 0, height, reinterpret_cast<uint8_t*>(out.data()), out.size() * 2);
}

TEST(CrxCodec, DecodesEveryLevelCountTileLayoutAndPrediction) {
  struct Case {
    uint32_t levels, width, height, tileWidth, tileHeight;
    bool lineAbove;
    uint32_t encoding;
  };
  // Sizes are in mosaic samples, so a plane has half of each. 150 x 100 in tiles of 96 x 52 gives
  // planes of 75 x 50, cut into columns of 48 and 27 and rows of 26 and 24. 200 x 130 leaves a
  // last row 22 high, and several planes, such as 45 x 35, are odd in both directions.
  const Case cases[] = {
      {0, 64, 48, 64, 48, true, 0}, {0, 64, 48, 64, 48, false, 0},  {0, 150, 100, 96, 52, true, 1},
      {1, 64, 48, 64, 48, true, 0}, {1, 90, 70, 90, 70, false, 0},  {1, 150, 100, 96, 52, true, 0},
      {2, 64, 48, 64, 48, true, 1}, {2, 118, 94, 118, 94, true, 0}, {2, 150, 100, 96, 52, false, 0},
      {3, 64, 48, 64, 48, true, 0}, {3, 98, 86, 98, 86, false, 1},  {3, 200, 130, 110, 86, true, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.levels << " levels, " << c.width << " x " << c.height << " in tiles of "
                                    << c.tileWidth << " x " << c.tileHeight << (c.lineAbove ? "" : ", per column"));
    test::CrxLayout layout{.fWidth = c.width,
                           .fHeight = c.height,
                           .fTileWidth = c.tileWidth,
                           .fTileHeight = c.tileHeight,
                           .fLevels = c.levels,
                           .fEncoding = c.encoding,
                           .fPredictFromLineAbove = c.lineAbove};
    const auto planes = Planes(4, c.width / 2, c.height / 2, c.levels + c.width);
    std::vector<uint16_t> decoded;
    ASSERT_EQ(Decode(test::EncodeCrx(layout, planes), decoded), kResultOk);
    EXPECT_EQ(decoded, Mosaic(planes, c.width, c.height, c.encoding));
  }
}

TEST(CrxCodec, DecodesTilesThatShareTheirNeighboursCoefficients) {
  struct Case {
    uint32_t levels;
    bool columns, rows;
  };
  // Planes of 88 x 88 in tiles of 32 give three columns and three rows of 32, 32 and 24, so the
  // middle tile has neighbours on every side. The last two cases share in one direction only, so
  // that a mix-up of the two flags shows.
  for (const Case c :
       {Case{1, true, true}, Case{2, true, true}, Case{3, true, true}, Case{2, true, false}, Case{3, false, true}}) {
    SCOPED_TRACE(testing::Message() << c.levels << " levels" << (c.columns ? ", columns" : "")
                                    << (c.rows ? ", rows" : ""));
    test::CrxLayout layout{.fWidth = 176,
                           .fHeight = 176,
                           .fTileWidth = 64,
                           .fTileHeight = 64,
                           .fLevels = c.levels,
                           .fTileColumns = c.columns,
                           .fTileRows = c.rows};
    const auto planes = Planes(4, 88, 88, c.levels);
    std::vector<uint16_t> decoded;
    ASSERT_EQ(Decode(test::EncodeCrx(layout, planes), decoded), kResultOk);
    EXPECT_EQ(decoded, Mosaic(planes, 176, 176, 0));
  }
}

TEST(CrxCodec, DecodesOnePlaneOfEightBits) {
  // With a single plane there is no 2 x 2 cell: the plane has the full 40 x 30 samples, and each
  // becomes one byte of output.
  const test::CrxLayout layout{
      .fWidth = 40, .fHeight = 30, .fTileWidth = 40, .fTileHeight = 30, .fPlanes = 1, .fBits = 8};
  auto planes = Planes(1, 40, 30, 3);
  // Brings the 14-bit samples into the signed 8-bit range. The sawtooth shrinks to within about 95
  // either way, while the two extremes, -256 and 255 after the division, are clamped to -128 and
  // 127.
  for (int32_t& v : planes[0]) v = std::clamp(v / 32, -128, 127);
  const auto stream = test::EncodeCrx(layout, planes);
  XlaseDecoder decoder;
  XlaseHandle handle = nullptr;
  ASSERT_EQ(decoder.CreateHandle(&stream.fHeader, &handle), kResultOk);
  decoder.SetInputData(handle, stream.fBytes.data(), stream.fBytes.size());
  ASSERT_EQ(decoder.PrepareOutput(handle, 0), kResultOk);
  ASSERT_EQ(decoder.DecodePlane(handle, 0), kResultOk);
  std::vector<uint8_t> rows(40 * 30);
  ASSERT_EQ(decoder.GetDecodeData(handle, 0, 30, rows.data(), rows.size()), kResultOk);
  // The output is unsigned around 128, so the extremes come out as 0 and 255.
  for (size_t i = 0; i < rows.size(); ++i) ASSERT_EQ(rows[i], 128 + planes[0][i]) << i;
  // The engine asks for two 16-bit rows a plane row, which a one-plane stream cannot give.
  std::vector<uint8_t> wide(40 * 2 * 2 * 30);
  // The same 30 rows with a buffer of 160 bytes a row, not 40: the buffer's size is part of the
  // request, and a larger one is refused, not partly filled.
  EXPECT_EQ(decoder.GetDecodeData(handle, 0, 30, wide.data(), wide.size()), kResultInvalidArgument);
}

TEST(CrxCodec, RefusesDescriptionsOutsideItsRange) {
  const XlaseHeader good = test::EncodeCrx({}, Planes(4, 32, 24, 1)).fHeader;
  struct Case {
    const char* what;
    // A plain function pointer is enough, because the lambdas below capture nothing.
    void (*change)(XlaseHeader&);
    int32_t result;
  };
  // Widths are of the mosaic, while the tile limits are of a plane: 42 makes tiles of 21, and 130
  // in tiles of 44 splits 65 into 22, 22 and 21. The first case breaks two rules and expects the
  // version's answer, so the version has to be checked before the header block's size. Refusals
  // converted from a status are told apart from the direct ones, so moving a check may change its
  // result.
  const Case cases[] = {
      {"version 0x101", [](XlaseHeader& h) { h.version = 0x101, h.headerSize = 0; }, kResultUnsupported},
      {"no header block", [](XlaseHeader& h) { h.headerSize = 0, h.bitsPerSample = 99; }, kResultInvalidArgument},
      {"encoding 2", [](XlaseHeader& h) { h.encodingType = 2; }, kResultInvalidArgument},
      {"15 bits of encoding 0", [](XlaseHeader& h) { h.bitsPerSample = 15; }, kResultInvalidArgument},
      {"8 bits of four planes", [](XlaseHeader& h) { h.bitsPerSample = 8; }, kResultInvalidArgument},
      {"10 bits of one plane", [](XlaseHeader& h) { h.planeCount = 1, h.bitsPerSample = 10; }, kResultInvalidArgument},
      {"three planes", [](XlaseHeader& h) { h.planeCount = 3; }, kResultInvalidArgument},
      {"odd width", [](XlaseHeader& h) { h.width = 63; }, kResultInvalidArgument},
      {"four levels", [](XlaseHeader& h) { h.levels = 4; }, kResultInvalidArgument},
      {"tile 21 wide", [](XlaseHeader& h) { h.tileWidth = 42; }, XlaseStatusToResult(kStatusBadParameter)},
      {"last column 21 wide", [](XlaseHeader& h) { h.width = 130, h.tileWidth = 44; },
       XlaseStatusToResult(kStatusBadParameter)},
      {"256 tile columns", [](XlaseHeader& h) { h.width = 2 * 22 * 256, h.tileWidth = 44; },
       XlaseStatusToResult(kStatusBadParameter)},
      {"a plane 32768 wide", [](XlaseHeader& h) { h.width = 65536, h.tileWidth = 65536; },
       XlaseStatusToResult(kStatusTooLarge)},
      {"a negative width", [](XlaseHeader& h) { h.width = -64; }, XlaseStatusToResult(kStatusBadParameter)},
      {"a negative layout", [](XlaseHeader& h) { h.cfaLayout = -1; }, kResultInvalidArgument},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A fresh copy for each case, so that one change does not carry over into the next.
    XlaseHeader header = good;
    c.change(header);
    XlaseDecoder decoder;
    XlaseHandle handle = nullptr;
    EXPECT_EQ(decoder.CreateHandle(&header, &handle), c.result);
  }
  // The depth allowed depends on the encoding: 15 bits, refused above for encoding 0, are accepted
  // for encoding 1.
  XlaseHeader wide = good;
  wide.encodingType = 1;
  wide.bitsPerSample = 15;
  XlaseDecoder decoder;
  XlaseHandle handle = nullptr;
  EXPECT_EQ(decoder.CreateHandle(&wide, &handle), kResultOk);
}

TEST(CrxCodec, SizesReducedPlanesTileByTile) {
  XlaseHeader header{0x100, 6000, 200, 2048, 200, 14, 4, 0, 0, 2, 0, 0, 100};
  // No input is set in this test: sizes follow from the header alone, even before PrepareOutput.
  XlaseDecoder decoder;
  XlaseHandle handle = nullptr;
  ASSERT_EQ(decoder.CreateHandle(&header, &handle), kResultOk);
  uint32_t width = 0;
  uint32_t height = 0;
  ASSERT_EQ(decoder.GetImageSize(handle, 1, &width, &height), kResultOk);
  // The plane's width of 3000 splits into 1024, 1024 and 952, which halve to 512, 512 and 476,
  // 1500 together.
  EXPECT_EQ(width, 2 * 512 + 476);  // Planes of 3000 in tiles of 1024.
  EXPECT_EQ(height, 50);
  // Each reduction drops one wavelet level, and the header has two, so a third is refused.
  EXPECT_EQ(decoder.GetImageSize(handle, 3, &width, &height), kResultInvalidArgument);
  // The handle exists, but no output has been prepared for it.
  EXPECT_EQ(decoder.DecodeTilePlane(handle, 0, 0), kResultNotReady);
  uint32_t level = 0;
  // The first argument is the number of levels and the second the reduction; the level is their
  // difference. One level cannot be reduced twice, and three reduced once leave level 2.
  EXPECT_EQ(XlaseDecoder::ReductionToLevel(1, 2, &level), kResultInvalidArgument);
  EXPECT_EQ(XlaseDecoder::ReductionToLevel(3, 1, &level), kResultOk);
  EXPECT_EQ(level, 2u);
}

TEST(CrxCodec, MapsPlanesToSlotsByEncoding) {
  // Encoding 3 of four zero planes is mid-grey in every slot; encoding 1 clamps to the signed range.
  test::CrxLayout layout{.fWidth = 44, .fHeight = 44, .fTileWidth = 44, .fTileHeight = 44, .fEncoding = 3};
  std::vector<uint16_t> decoded;
  ASSERT_EQ(Decode(test::EncodeCrx(layout, std::vector(4, std::vector<int32_t>(22 * 22, 0))), decoded), kResultOk);
  EXPECT_THAT(decoded, testing::Each(8192));

  layout.fEncoding = 1;
  layout.fBits = 14;
  // -9000 lies below the 14-bit minimum, so the clamped -8192 is expected, which reads as 57344 in
  // unsigned 16-bit samples.
  ASSERT_EQ(Decode(test::EncodeCrx(layout, std::vector(4, std::vector<int32_t>(22 * 22, -9000))), decoded), kResultOk);
  EXPECT_THAT(decoded, testing::Each(static_cast<uint16_t>(-8192)));

  // Layout 2 puts slot 2 at the top left of each quad.
  layout = {.fWidth = 44, .fHeight = 44, .fTileWidth = 44, .fTileHeight = 44, .fCfaLayout = 2};
  std::vector<std::vector<int32_t>> planes(4);
  // Each plane holds a single value, 0, 100, 200 or 300, so a mosaic sample tells which plane it
  // came from.
  for (int32_t p = 0; p < 4; ++p) planes[size_t(p)].assign(22 * 22, 100 * p);
  ASSERT_EQ(Decode(test::EncodeCrx(layout, planes), decoded), kResultOk);
  EXPECT_THAT(std::vector(decoded.begin(), decoded.begin() + 2), testing::ElementsAre(8192 + 200, 8192 + 300));
  // Index 44 is the start of the second mosaic row. Slots 0 and 1 land there, under 2 and 3, so
  // layout 2 is layout 0 with its two rows exchanged.
  EXPECT_THAT(std::vector(decoded.begin() + 44, decoded.begin() + 46), testing::ElementsAre(8192, 8192 + 100));
}

TEST(CrxCodec, RefusesStreamsThatLie) {
  const test::CrxLayout layout{.fLevels = 2};
  const auto planes = Planes(4, 32, 24, 9);
  const auto good = test::EncodeCrx(layout, planes);
  std::vector<uint16_t> decoded;
  // Cut anywhere, or with any byte changed, a stream decodes or gives an error, and never reads outside its bytes.
  for (size_t cut = 1; cut < good.fBytes.size(); cut += 7) {
    test::CrxStream shorter = good;
    shorter.fBytes.resize(cut);
    // The loop stops short of the full size, so each stream here lacks at least one byte and must
    // fail, even if only the last tile plane is short.
    EXPECT_NE(Decode(shorter, decoded), kResultOk) << cut;
  }
  std::mt19937 random(5);
  for (int trial = 0; trial < 200; ++trial) {
    test::CrxStream changed = good;
    // The mask is 1 to 255 and never 0, so the byte really changes. The right side is evaluated
    // before the left since C++17, which fixes the order of the two draws.
    changed.fBytes[random() % changed.fBytes.size()] ^= static_cast<uint8_t>(1 + random() % 255);
    // The result is left unchecked, because a changed coefficient can still decode, only to other
    // samples. What counts is that the call returns; a read outside the bytes may show only under
    // a memory checker.
    Decode(changed, decoded);
  }
  test::CrxStream badMarker = good;
  // Spoils the first marker of the header block, where the answer is certain: corrupt, unlike the
  // random changes above.
  badMarker.fBytes[1] = 0x07;
  EXPECT_EQ(Decode(badMarker, decoded), XlaseStatusToResult(kStatusCorrupt));
}

/// The mosaic rows of a stream at a reduction, from the full decoder, or from the partial decoder fed the bytes of each
/// tile plane alone.
int32_t DecodeAt(const test::CrxStream& stream, uint32_t reduction, bool partial, std::vector<uint16_t>& out) {
  // Both decoders belong to this one object, and a handle is used with the decoder that made it.
  // The two paths make matching calls, so a difference in their rows comes from the decoding.
  Xlase codec;
  IXlaseDecoder& full = *codec.GetDecoder();
  IXlasePartialDecoder& part = *codec.GetPartialDecoder();
  XlaseHandle handle = nullptr;
  const auto& bytes = stream.fBytes;
  const auto headerSize = static_cast<size_t>(stream.fHeader.headerSize);
  if (const int32_t r =
          partial ? part.CreateHandle(&stream.fHeader, &handle) : full.CreateHandle(&stream.fHeader, &handle);
      r != kResultOk) {
    return r;
  }
  // The partial decoder gets only the header block, from which it works out where each tile
  // plane's bytes lie; the full one gets the entire stream.
  const int32_t set = partial ? part.SetHeaderData(handle, bytes.data(), headerSize)
                              : full.SetInputData(handle, bytes.data(), bytes.size());
  if (set != kResultOk) return set;
  if (const int32_t r = partial ? part.PrepareOutput(handle, reduction) : full.PrepareOutput(handle, reduction);
      r != kResultOk) {
    return r;
  }
  uint32_t tiles = 0;
  uint32_t width = 0;
  uint32_t height = 0;
  partial ? part.GetTileCount(handle, &tiles) : full.GetTileCount(handle, &tiles);
  partial ? part.GetImageSize(handle, reduction, &width, &height)
          : full.GetImageSize(handle, reduction, &width, &height);
  for (uint32_t tile = 0; tile < tiles; ++tile) {
    // Four planes are assumed here and in the output's size, so this helper is not for one-plane
    // streams.
    for (uint32_t plane = 0; plane < 4; ++plane) {
      int32_t r = kResultOk;
      if (partial) {
        uint64_t offset = 0;
        uint64_t size = 0;
        if (r = part.GetTileDataRange(handle, tile, plane, &offset, &size); r != kResultOk) return r;
        // Only the bytes of the range, in a buffer of their own, so that a read outside them is caught.
        const std::vector<uint8_t> slice(bytes.begin() + std::ptrdiff_t(headerSize + offset),
                                         bytes.begin() + std::ptrdiff_t(headerSize + offset + size));
        // The range's offset counts from the end of the header block, which is why headerSize was
        // added above. The slice starts at the tile plane's first byte, and no other tile's data
        // are within reach.
        r = part.DecodeTilePlaneFrom(handle, slice.data(), slice.size(), tile, plane);
      } else {
        r = full.DecodeTilePlane(handle, tile, plane);
      }
      if (r != kResultOk) return r;
    }
  }
  // Width and height are already those of the reduced plane, so the rows get smaller with each
  // reduction.
  out.assign(size_t{width} * height * 4, 0);
  auto* rows = reinterpret_cast<uint8_t*>(out.data());
  return partial ? part.GetDecodeData(handle, 0, height, rows, out.size() * 2)
                 : full.GetDecodeData(handle, 0, height, rows, out.size() * 2);
}

TEST(CrxCodec, PartialDecoderDecodesEachTilePlaneFromItsOwnBytes) {
  struct Case {
    uint32_t levels, width, height, tileWidth, tileHeight;
    bool shared;
  };
  for (const Case c :
       {Case{0, 150, 100, 96, 52, false}, Case{2, 150, 100, 96, 52, false}, Case{3, 176, 176, 64, 64, true}}) {
    SCOPED_TRACE(testing::Message() << c.levels << " levels");
    const test::CrxLayout layout{.fWidth = c.width,
                                 .fHeight = c.height,
                                 .fTileWidth = c.tileWidth,
                                 .fTileHeight = c.tileHeight,
                                 .fLevels = c.levels,
                                 .fTileColumns = c.shared,
                                 .fTileRows = c.shared};
    const auto planes = Planes(4, c.width / 2, c.height / 2, 20 + c.levels);
    const auto stream = test::EncodeCrx(layout, planes);
    std::vector<uint16_t> whole;
    std::vector<uint16_t> part;
    ASSERT_EQ(DecodeAt(stream, 0, true, part), kResultOk);
    // Only the full size can be compared with the source planes. For a reduced image the test has
    // no expected samples of its own, so the full decoder is the reference below.
    EXPECT_EQ(part, Mosaic(planes, c.width, c.height, 0));
    // With no levels there is nothing to reduce, and the first case ends with the comparison
    // above.
    for (uint32_t reduction = 1; reduction <= c.levels; ++reduction) {
      SCOPED_TRACE(reduction);
      ASSERT_EQ(DecodeAt(stream, reduction, false, whole), kResultOk);
      ASSERT_EQ(DecodeAt(stream, reduction, true, part), kResultOk);
      EXPECT_EQ(part, whole);
    }
  }
}

TEST(CrxCodec, PartialDecoderRefusesWhatItWasNotGiven) {
  const test::CrxLayout layout{.fLevels = 2};
  const auto stream = test::EncodeCrx(layout, Planes(4, 32, 24, 4));
  const auto headerSize = static_cast<uint64_t>(stream.fHeader.headerSize);
  XlasePartialDecoder decoder;
  XlaseHandle handle = nullptr;
  ASSERT_EQ(decoder.CreateHandle(&stream.fHeader, &handle), kResultOk);
  uint64_t offset = 0;
  uint64_t size = 0;
  // A range needs both a prepared output and the header data, and the error tells which is absent:
  // not ready without the first, not set without the second.
  EXPECT_EQ(decoder.GetTileDataRange(handle, 0, 0, &offset, &size), kResultNotReady);
  ASSERT_EQ(decoder.PrepareOutput(handle, 1), kResultOk);
  EXPECT_EQ(decoder.GetTileDataRange(handle, 0, 0, &offset, &size), XlaseStatusToResult(kStatusNotSet));
  EXPECT_EQ(decoder.DecodeTilePlaneFrom(handle, stream.fBytes.data(), 1, 0, 0), kResultInvalidArgument);
  // One byte less than the header declares is refused, and the handle stays usable: the full block
  // is accepted next.
  EXPECT_EQ(decoder.SetHeaderData(handle, stream.fBytes.data(), headerSize - 1), kResultInvalidArgument);
  ASSERT_EQ(decoder.SetHeaderData(handle, stream.fBytes.data(), headerSize), kResultOk);

  // At a reduction, the bands of the finest level are left out.
  ASSERT_EQ(decoder.GetTileDataRange(handle, 0, 1, &offset, &size), kResultOk);
  uint64_t planeOffset = 0;
  uint64_t planeSize = 0;
  // A second decoder prepares the same stream at full size for comparison. It sets the header data
  // before preparing the output, the reverse of the order above; both orders work.
  XlasePartialDecoder whole;
  XlaseHandle wholeHandle = nullptr;
  whole.CreateHandle(&stream.fHeader, &wholeHandle);
  whole.SetHeaderData(wholeHandle, stream.fBytes.data(), headerSize);
  whole.PrepareOutput(wholeHandle, 0);
  ASSERT_EQ(whole.GetTileDataRange(wholeHandle, 0, 1, &planeOffset, &planeSize), kResultOk);
  // Both ranges start at the same byte and the reduced one is shorter, so the finest bands lie at
  // the end of a tile plane's data. Plane 1 is used because its offset is not zero.
  EXPECT_EQ(offset, planeOffset);
  EXPECT_GT(offset, 0u);
  EXPECT_LT(size, planeSize);

  const uint8_t* bytes = stream.fBytes.data() + headerSize + offset;
  // The size must cover the whole range: a single byte less is refused before any decoding can
  // succeed.
  EXPECT_EQ(decoder.DecodeTilePlaneFrom(handle, bytes, size - 1, 0, 1), XlaseStatusToResult(kStatusBadParameter));
  // One past the end in each index: planes run from 0 to 3, and this stream has tile 0 only.
  EXPECT_EQ(decoder.DecodeTilePlaneFrom(handle, bytes, size, 0, 4), XlaseStatusToResult(kStatusBadParameter));
  EXPECT_EQ(decoder.GetTileDataRange(handle, 1, 0, &offset, &size), XlaseStatusToResult(kStatusBadParameter));
  EXPECT_EQ(decoder.DestroyHandle(handle), kResultOk);
  // The handle is forgotten once destroyed, so a second call gives an error and releases nothing
  // twice.
  EXPECT_EQ(decoder.DestroyHandle(handle), kResultInvalidArgument);
}

/// The codec's object comes from its table, and the core's further operations say where each tile plane goes.
TEST(CrxCodec, MakesItsObjectThroughItsTableAndPlacesTilesInThePlaneBuffer) {
  EXPECT_EQ(CreateObject(nullptr), kResultInvalidArgument);
  XlaseFunctionTable table;
  ASSERT_EQ(CreateObject(&table), kResultOk);
  EXPECT_EQ(table.create(nullptr), kResultInvalidArgument);
  EXPECT_EQ(table.destroy(nullptr), kResultInvalidArgument);
  IXlase* object = nullptr;
  // What the table creates goes back through the same table's destroy, at the end of the test.
  ASSERT_EQ(table.create(&object), kResultOk);
  ASSERT_TRUE(object && object->GetDecoder() && object->GetPartialDecoder());

  // Planes of 90 x 50 in tiles of 32 x 28, at reduction 1: tiles of 16 x 14, the last column 13 and row 11 wide.
  const XlaseHeader header{0x100, 180, 100, 64, 56, 14, 4, 0, 0, 2, 0, 0, 100};
  XlaseDecoder decoder;
  XlaseHandle handle = nullptr;
  EXPECT_EQ(decoder.CheckHandle(handle), kResultInvalidArgument);
  ASSERT_EQ(decoder.CreateHandle(&header, &handle), kResultOk);
  EXPECT_EQ(decoder.CheckHandle(handle), kResultOk);
  uint32_t stride = 0;
  int16_t* start = nullptr;
  uint64_t span = 0;
  // The buffer exists only once an output is prepared, so there is no place to point to yet.
  EXPECT_EQ(decoder.GetTileBuffer(handle, 0, 0, &stride, &start, &span), kResultNotReady);
  ASSERT_EQ(decoder.PrepareOutput(handle, 1), kResultOk);
  XlaseHandleInfo info;
  ASSERT_EQ(decoder.GetHandleInfo(handle, &info), kResultOk);
  EXPECT_EQ(info.outputWidth, 16u + 16 + 13);
  EXPECT_EQ(info.outputHeight, 14u + 11);
  EXPECT_EQ(info.outputBits, 15u);
  // In bytes: four planes of 45 x 25 samples, two bytes each, one plane after another.
  EXPECT_EQ(info.bufferSize, 4u * 45 * 25 * 2);
  // The last tile of the last plane. Tiles count row by row, three to a row, so tile 5 is row 1,
  // column 2. Its start skips three planes of 25 rows and 14 rows more, then 32 samples: 89 x 45 +
  // 32 = 4037. The span is in bytes, ten full strides and a last row of 13 samples, 926 in all, so
  // it ends with the tile and not with the stride.
  ASSERT_EQ(decoder.GetTileBuffer(handle, 5, 3, &stride, &start, &span), kResultOk);
  EXPECT_EQ(stride, 45u * 2);
  EXPECT_EQ(start - info.buffer, (3 * 25 + 14) * 45 + 32);
  EXPECT_EQ(span, 90u * 10 + 2 * 13);
  // Three columns by two rows make six tiles, so 5 is the last index.
  EXPECT_EQ(decoder.GetTileBuffer(handle, 6, 0, &stride, &start, &span), kResultInvalidArgument);

  // The same reduction keeps the buffer.
  ASSERT_EQ(decoder.PrepareOutput(handle, 1), kResultOk);
  // Pointers taken before a repeated PrepareOutput stay good, as long as the reduction is the
  // same. Another reduction needs a buffer of another size, so tile pointers have to be fetched
  // again after it.
  XlaseHandleInfo again;
  decoder.GetHandleInfo(handle, &again);
  EXPECT_EQ(again.buffer, info.buffer);
  ASSERT_EQ(decoder.PrepareOutput(handle, 0), kResultOk);
  decoder.GetHandleInfo(handle, &again);
  EXPECT_EQ(again.bufferSize, 4u * 90 * 50 * 2);
  // Rows past the end are refused, however far past: the sum does not wrap.
  std::vector<uint8_t> rows(4u * 90 * 2 * 2);
  EXPECT_EQ(decoder.GetDecodeData(handle, 50, 1, rows.data(), rows.size()), kResultInvalidArgument);
  // In 32 bits, 1 + UINT32_MAX is 0, which would pass a plain comparison of the sum with the
  // height.
  EXPECT_EQ(decoder.GetDecodeData(handle, 1, UINT32_MAX, rows.data(), rows.size()), kResultInvalidArgument);

  std::unique_ptr<XlaseImage> image;
  EXPECT_EQ(decoder.MakeXlaseImage(&header, &image), kResultOk);
  ASSERT_TRUE(image);
  // The image's header describes one plane, so the mosaic's 180 has become 90.
  EXPECT_EQ(image->PlaneHeader().width, 90);
  ASSERT_EQ(decoder.DestroyHandle(handle), kResultOk);
  EXPECT_EQ(decoder.CheckHandle(handle), kResultInvalidArgument);
  EXPECT_EQ(table.destroy(object), kResultOk);
}

/// Threads take the tile planes of two streams, one for each decoder of one object, while another makes and destroys
/// handles of its own.
TEST(CrxCodec, DecodesTilePlanesOnSeveralThreadsAtOnce) {
  const test::CrxLayout layout{
      .fWidth = 176, .fHeight = 176, .fTileWidth = 64, .fTileHeight = 64, .fLevels = 2, .fTileColumns = true};
  const auto planes = Planes(4, 88, 88, 8);
  const auto stream = test::EncodeCrx(layout, planes);
  const auto headerSize = static_cast<size_t>(stream.fHeader.headerSize);
  Xlase codec;
  IXlaseDecoder& full = *codec.GetDecoder();
  IXlasePartialDecoder& part = *codec.GetPartialDecoder();
  XlaseHandle whole = nullptr;
  XlaseHandle pieces = nullptr;
  ASSERT_EQ(full.CreateHandle(&stream.fHeader, &whole), kResultOk);
  ASSERT_EQ(part.CreateHandle(&stream.fHeader, &pieces), kResultOk);
  full.SetInputData(whole, stream.fBytes.data(), stream.fBytes.size());
  part.SetHeaderData(pieces, stream.fBytes.data(), headerSize);
  // All preparation ends before the threads start; while they run, the two shared handles are only
  // decoded into.
  ASSERT_EQ(full.PrepareOutput(whole, 0), kResultOk);
  ASSERT_EQ(part.PrepareOutput(pieces, 0), kResultOk);
  uint32_t tiles = 0;
  full.GetTileCount(whole, &tiles);

  std::atomic<uint32_t> next = 0;
  // The threads count failures instead of asserting, since an ASSERT inside a lambda would return
  // from the lambda only and not end the test.
  std::atomic<int32_t> failures = 0;
  {
    // A jthread joins when it is destroyed, so leaving this block waits for all threads. The rows
    // are read only after it, when every tile plane has been written.
    std::vector<std::jthread> threads;
    for (int t = 0; t < 4; ++t) {
      threads.emplace_back([&] {
        // The shared counter hands out each job once. Even numbers go to the full decoder and odd
        // ones to the partial: i = 13 is plane 2 of tile 1, for the partial one. Neighbouring
        // numbers are the same tile plane, so both decoders tend to work on it together.
        for (uint32_t i; (i = next++) < 2 * tiles * 4;) {
          const uint32_t tile = i / 2 / 4;
          const uint32_t plane = i / 2 % 4;
          int32_t r = kResultOk;
          if (i % 2 == 0) {
            r = full.DecodeTilePlane(whole, tile, plane);
          } else {
            uint64_t offset = 0;
            uint64_t size = 0;
            r = part.GetTileDataRange(pieces, tile, plane, &offset, &size);
            if (r == kResultOk) {
              r = part.DecodeTilePlaneFrom(pieces, stream.fBytes.data() + headerSize + offset, size, tile, plane);
            }
          }
          if (r != kResultOk) ++failures;
        }
      });
    }
    // Makes and destroys handles on the very decoder the others are using, so its record of
    // handles changes while they look theirs up. These handles get no input, which creating and
    // preparing do not need.
    threads.emplace_back([&] {
      for (int round = 0; round < 20; ++round) {
        XlaseHandle handle = nullptr;
        if (full.CreateHandle(&stream.fHeader, &handle) != kResultOk || full.PrepareOutput(handle, 1) != kResultOk ||
            full.DestroyHandle(handle) != kResultOk) {
          ++failures;
        }
      }
    });
  }
  EXPECT_EQ(failures, 0);
  std::vector<uint16_t> a(176 * 176);
  std::vector<uint16_t> b(176 * 176);
  ASSERT_EQ(full.GetDecodeData(whole, 0, 88, reinterpret_cast<uint8_t*>(a.data()), a.size() * 2), kResultOk);
  ASSERT_EQ(part.GetDecodeData(pieces, 0, 88, reinterpret_cast<uint8_t*>(b.data()), b.size() * 2), kResultOk);
  // The full decoder is checked against the source, and the partial one against the full one, so
  // both have to be right.
  EXPECT_EQ(a, Mosaic(planes, 176, 176, 0));
  EXPECT_EQ(b, a);
}

TEST(CrxCodec, ReportsAPlaneBufferItCannotHave) {
  // Four planes of 32767 x 32767 samples would take more than the allocator's blocks hold.
  const XlaseHeader header{0x100, 65534, 65534, 512, 512, 14, 4, 0, 0, 0, 0, 0, 100};
  XlaseDecoder decoder;
  XlaseHandle handle = nullptr;
  // The size itself is accepted: planes of 32767 are just under the 32768 that is refused
  // elsewhere. Nothing is allocated for the samples yet; they would take 32767 x 32767 x 4 x 2
  // bytes, about 8.6 billion.
  ASSERT_EQ(decoder.CreateHandle(&header, &handle), kResultOk);
  const uint8_t data[100] = {};
  decoder.SetInputData(handle, data, sizeof(data));
  EXPECT_EQ(decoder.PrepareOutput(handle, 0), kResultNoMemory);
  // The failed preparation leaves the handle as if none had been tried, so decoding is refused and
  // does not write to an absent buffer.
  EXPECT_EQ(decoder.DecodeTilePlane(handle, 0, 0), kResultNotReady);
}

TEST(CanonCR3, ReadsTheMainImageOfItsFile) {
  const test::CrxLayout layout{.fWidth = 120, .fHeight = 80, .fTileWidth = 64, .fTileHeight = 80, .fLevels = 3};
  const auto planes = Planes(4, 60, 40, 11);
  const auto file = test::WriteCR3(test::EncodeCrx(layout, planes), "Canon EOS M50");
  // The callback changes nothing: unlike the CRW tests, this one supplies no camera code or sizes
  // by hand.
  const auto read = test::ReadRaw(file, ReadCanonCR3, [](zv_info&) {});
  ASSERT_TRUE(read.fNegative);
  EXPECT_EQ(read.fSamples, Mosaic(planes, 120, 80, 0));
  EXPECT_EQ(read.fNegative->ModelName().Str(), "Canon EOS M50");

  // The dispatch finds it too.
  zv_host host;
  dng_stream whole(file);
  EXPECT_EQ(ReadNegative(host, whole)->ModelName().Str(), "Canon EOS M50");

  // Cut before its image data ends, the file is refused.
  auto cut = file;
  cut.resize(file.size() - 10);
  EXPECT_RAISES(kErrorBadFormat, test::ReadRaw(cut, ReadCanonCR3, [](zv_info&) {}));
}

/// The levels, balance, crop, orientation and EXIF come from the boxes of the camera's notes, and the mosaic's colours
/// from the stream's layout: its planes are red, green, green, blue.
TEST(CanonCR3, TakesLevelsBalanceAndCropFromTheCamerasNotes) {
  // The border gives the crop's corner, 4 down and 6 across, and the aspect its size, 100 wide and
  // 66 high. The crop therefore ends at row 70 and column 106, short of the border's 75 and 113.
  const test::CR3Notes notes{.fISO = 400,
                             .fExposureTime = 0.0125,
                             .fOrientation = 6,
                             .fSensorBorder = {4, 6, 75, 113},
                             .fAspectCrop = {100, 66},
                             .fAsShot = {2048, 1024, 1024, 1536},
                             .fBlacks = {2040, 2044, 2046, 2050},
                             .fWhite = 15000};
  struct Case {
    uint32_t layout;
    std::array<uint8_t, 4> colors;  ///< Of the 2 x 2 cell, row by row.
    std::array<double, 4> blacks;
  };
  // Colours and blacks move together with the planes: layout 1 exchanges the columns of the cell
  // and layout 3 both columns and rows. The two greens have different blacks, 2044 and 2046, so
  // exchanging them shows here, though the colours alone would hide it.
  const Case cases[] = {
      {0, {0, 1, 1, 2}, {2040, 2044, 2046, 2050}},
      {1, {1, 0, 2, 1}, {2044, 2040, 2050, 2046}},
      {3, {2, 1, 1, 0}, {2050, 2046, 2044, 2040}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.layout);
    const test::CrxLayout layout{
        .fWidth = 120, .fHeight = 80, .fTileWidth = 120, .fTileHeight = 80, .fCfaLayout = c.layout};
    const auto file = test::WriteCR3(test::EncodeCrx(layout, Planes(4, 60, 40, 3)), "Canon EOS M50", notes);
    const auto read = test::ReadRaw(file, ReadCanonCR3, [](zv_info&) {});
    ASSERT_TRUE(read.fNegative);
    const zv_negative& negative = *read.fNegative;
    EXPECT_EQ(negative.WhiteLevel(), 15000u);
    const dng_linearization_info* levels = negative.GetLinearizationInfo();
    ASSERT_TRUE(levels);
    const dng_mosaic_info* mosaic = negative.GetMosaicInfo();
    ASSERT_TRUE(mosaic);
    for (uint32_t i = 0; i < 4; ++i) {
      EXPECT_EQ(levels->fBlackLevel[i / 2][i % 2][0], c.blacks[i]) << i;
      EXPECT_EQ(mosaic->fCFAPattern[i / 2][i % 2], c.colors[i]) << i;
    }
    // The sensor's border, then the picture's aspect from its corner.
    EXPECT_EQ(negative.DefaultCropArea(), dng_rect(4, 6, 4 + 66, 6 + 100));
    EXPECT_EQ(negative.Metadata().BaseOrientation().GetTIFF(), 6u);

    // The dispatch installs the balance, and the EXIF.
    zv_host host;
    dng_stream stream(file);
    const auto opened = ReadNegative(host, stream);
    ASSERT_EQ(opened->CameraNeutral().Count(), 3u);
    // The neutral is the inverse of the balance, scaled to green: 1024 / 2048 for red. The notes'
    // four values become three, one for each colour.
    EXPECT_DOUBLE_EQ(opened->CameraNeutral()[0], 0.5);
    EXPECT_NEAR(opened->CameraNeutral()[2], 1024.0 / 1536, 1e-6);  // Kept to six places.
    EXPECT_EQ(opened->ISOSpeedRating(), 400u);
    EXPECT_DOUBLE_EQ(opened->ExifRecord().fExposureTime.As_real64(), 0.0125);
  }

  // Without them, the samples' whole range and the whole image.
  const test::CrxLayout layout{.fWidth = 120, .fHeight = 80, .fTileWidth = 120, .fTileHeight = 80};
  const auto bare = test::WriteCR3(test::EncodeCrx(layout, Planes(4, 60, 40, 3)), "Canon EOS M50");
  const auto read = test::ReadRaw(bare, ReadCanonCR3, [](zv_info&) {});
  // The highest 14-bit sample, 16383, stands in for the missing white level.
  EXPECT_EQ(read.fNegative->WhiteLevel(), (1u << kBits) - 1);
  EXPECT_EQ(read.fNegative->DefaultCropArea(), dng_rect(0, 0, 80, 120));
}

}  // namespace
