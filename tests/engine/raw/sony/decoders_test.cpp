/*
 * Checks the decoders of Sony raw data on small blocks, rows and pixels whose results are known
 * beforehand. Samples are coded by hand in the test or by the support encoders, decoded into an
 * image, and read back through one helper as a flat vector to compare. Where LibRaw or ExifTool
 * can read the same data in a file, its answer is compared too. Damaged input, such as data cut
 * short or an image of the wrong size, must raise a given error code. The tests share no state, so
 * each builds its own host and image.
 */
#include "raw/sony/decoders.h"

#include <gtest/gtest.h>

#include <sstream>

#include "../raw_judge.h"

#include "foundation/host/engine_host.h"
#include "foundation/image/pixel_buffer.h"
#include "foundation/streams/stream.h"
#include "negative/tiff/ifd.h"
#include "raw/file_info.h"
#include "raw/sony/cipher.h"
#include "support/arw_files.h"
#include "support/raises.h"
#include "support/sensor_mosaics.h"
#include "support/temporary_folder.h"
#include "support/tiff_builder.h"

namespace {

/// A block from its fields, laid out as the cameras write them.
std::array<uint8_t, 16> Block(uint32_t largest, uint32_t smallest, uint32_t largestAt, uint32_t smallestAt,
                              const std::array<uint32_t, 14>& steps) {
  // The fields fill the block exactly: 11 + 11 + 4 + 4 bits and 14 steps of 7 bits make 128, or
  // four words of 32.
  std::array<uint32_t, 4> words{};
  uint32_t at = 0;
  const auto put = [&](uint32_t bits, uint32_t count) {
    // Each field goes in lowest bit first, and one that crosses a word's end carries on at bit 0
    // of the next word. The second field, for example, starts at bit 11 and the first step at bit
    // 30, so that step has two bits in word 0 and five in word 1.
    for (uint32_t i = 0; i < count; ++i, ++at) words[at / 32] |= (bits >> i & 1) << (at % 32);
  };
  put(largest, 11);
  put(smallest, 11);
  put(largestAt, 4);
  put(smallestAt, 4);
  for (const uint32_t step : steps) put(step, 7);
  std::array<uint8_t, 16> bytes{};
  // The words are written low byte first whatever the byte order of the machine, so bit n of the
  // block is bit n % 8 of byte n / 8.
  for (uint32_t i = 0; i < 16; ++i) bytes[i] = static_cast<uint8_t>(words[i / 4] >> (8 * (i % 4)));
  return bytes;
}

// Returns the samples row by row with a pixel's planes side by side, so plane p of the pixel at
// (row, column) is at (row * width + column) * planes + p. The image must hold 16-bit samples, as
// the buffer is declared so.
std::vector<uint16_t> SamplesOf(const dng_image& image) {
  std::vector<uint16_t> samples(size_t{image.Width()} * image.Height() * image.Planes());
  dng_pixel_buffer buffer(image.Bounds(), 0, image.Planes(), PixelType::kUint16, PlanarConfiguration::kInterleaved,
                          samples.data());
  image.Get(buffer);
  return samples;
}

// Two of the 16 positions hold the extremes and the other 14 take one step each, in order. A step
// is shifted left by the number of bits that the spread between the extremes needs beyond seven,
// then added to the smallest. With a spread of 128 the shift is 1, and 3 becomes 6 + 100 = 106.
TEST(DecodeSonyBlock, ShiftsStepsByTheSpreadAndPlacesTheExtremes) {
  struct Case {
    uint32_t fLargest;
    uint32_t fSmallest;
    uint32_t fStep;
    uint32_t fExpected;  ///< Of the first position that takes a step.
  };
  const Case cases[] = {
      {227, 100, 3, 103},      // a spread of 127: no shift
      {228, 100, 3, 106},      // 128: one bit
      {1200, 100, 127, 2047},  // 1100: four bits, 2032 + 100 clamped
      {50, 100, 5, 105},       // the largest below the smallest: no shift
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.fLargest);
    std::array<uint32_t, 14> steps{};
    steps.fill(c.fStep);
    const auto values = DecodeSonyBlock(Block(c.fLargest, c.fSmallest, 5, 2, steps));
    EXPECT_EQ(values[2], c.fSmallest);
    EXPECT_EQ(values[5], c.fLargest);
    EXPECT_EQ(values[0], c.fExpected);
    // Positions 0 and 15 take the first and the last step. Checking both shows that stepping over
    // the extremes at 2 and 5 uses up exactly 14 steps.
    EXPECT_EQ(values[15], c.fExpected);
  }
  // Both at one position: the smallest takes it, and the last position has no step left.
  std::array<uint32_t, 14> steps{};
  steps.fill(1);
  // With one position shared, 15 are left for 14 steps: positions 0 to 3 and 5 to 14 take them,
  // each giving 200 + 1, and position 15 stays 0.
  const auto shared = DecodeSonyBlock(Block(300, 200, 4, 4, steps));
  EXPECT_EQ(shared[4], 200);
  EXPECT_EQ(shared[14], 201);
  EXPECT_EQ(shared[15], 0);
}

// The 11-bit value is multiplied by 8 before it is compared with the knees, so 1300 becomes 10400
// and the largest, 2047, becomes 16376.
TEST(SonyCurveValue, FollowsTheKnees) {
  // The first four numbers are the knees and the last four are what the pieces after them
  // subtract. They are chosen so that neighbouring pieces meet: at 8000 both 8000 / 4 and (8000 -
  // 4000) / 2 give 2000, and at 10400 both (10400 - 4000) / 2 and 10400 - 7200 give 3200.
  const SonyToneCurve knees = {8000, 10400, 12900, 14100, 4000, 7200, 10050, 12075};
  EXPECT_EQ(SonyCurveValue(1000, knees), 2000u);  // 8000: the first piece
  EXPECT_EQ(SonyCurveValue(1300, knees), (10400 - 4000) / 2);
  EXPECT_EQ(SonyCurveValue(1600, knees), 12800u - 7200);
  EXPECT_EQ(SonyCurveValue(1700, knees), 2u * (13600 - 10050));
  EXPECT_EQ(SonyCurveValue(2047, knees), 16383u);  // clamped
  const SonyToneCurve flat = test::kSonyFlatCurve;
  for (const uint32_t v : {0u, 1u, 1024u, 2047u}) EXPECT_EQ(SonyCurveValue(v, flat), 2 * v);
  // A knee that would make the value negative gives 0.
  EXPECT_EQ(SonyCurveValue(10, {0, 16383, 16383, 16383, 1000, 0, 0, 0}), 0u);
}

// The widths of 45 and 33 both round up to 64 coded samples a row, while 96 is three groups
// already. At 16 bytes for 16 samples, the data's byte count equals the count of coded samples.
TEST(ReadSonyCompressed, DecodesWholeGroupsOfAnyWidthOnEveryThread) {
  for (const auto& [width, height] : {std::pair(45u, 7u), std::pair(96u, 70u), std::pair(33u, 200u)}) {
    SCOPED_TRACE(width);
    const test::Mosaic mosaic = test::SceneMosaic(width, height, 16000, width);
    const test::CodedMosaic coded = test::EncodeSonyCompressed(mosaic, test::kSonyFlatCurve);
    // Rows of whole groups: the samples beyond the width are coded, and dropped.
    ASSERT_EQ(coded.fBytes.size(), size_t{(width + 31) / 32 * 32} * height);
    zv_host host;
    host.SetThreadCount(4);
    auto image = host.Make_dng_image(dng_rect::OfSize(height, width), 1, PixelType::kUint16);
    ASSERT_EQ(coded.fBytes.size(), SonyCompressedBytes(*image));
    ReadSonyCompressed(host, coded.fBytes, *image, test::kSonyFlatCurve);
    // The coder's own decoded samples are the measure here, not the mosaic: 11-bit extremes and
    // 7-bit shifted steps cannot hold every sample exactly.
    EXPECT_TRUE(SamplesOf(*image) == coded.fDecoded.fSamples);

    // One byte less than the image needs must already be refused, even where that byte codes only
    // samples beyond the width.
    const auto cut = std::span(coded.fBytes).first(coded.fBytes.size() - 1);
    EXPECT_RAISES(kErrorEndOfFile, ReadSonyCompressed(host, cut, *image, test::kSonyFlatCurve));
  }
}

TEST(DecodeSonyColumns, RefusesOtherSizesBadCodesAndShortData) {
  zv_host host;
  const test::Bytes zeros(64, 0);
  auto wrong = host.Make_dng_image(dng_rect::OfSize(2600, 3879), 1, PixelType::kUint16);
  // The same zeros raise kErrorEndOfFile on an image of the right size below, so kErrorBadFormat
  // here shows that the size is refused before any code is read.
  EXPECT_RAISES(kErrorBadFormat, DecodeSonyColumns3880(host, zeros, *wrong));
  auto other = host.Make_dng_image(dng_rect::OfSize(2600, 3880), 1, PixelType::kUint16);
  EXPECT_RAISES(kErrorBadFormat, DecodeSonyColumns4600(host, zeros, *other));
  // Fifteen zeros match no code.
  EXPECT_RAISES(kErrorEndOfFile, DecodeSonyColumns3880(host, zeros, *other));
  // Every code a zero difference, and the data end long before the image does.
  const test::Bytes zeroDifferences(64, 0b01101101);
  EXPECT_RAISES(kErrorEndOfFile, DecodeSonyColumns3880(host, zeroDifferences, *other));
}

// A code is a prefix that gives a number of bits, then that many bits of the difference. If their
// top bit is set they are the difference itself; if not, 2^n - 1 is subtracted. So 010 announces
// three bits, and 010 after it is 2 - 7 = -5, while 1001 after 001 is +9. The prefix 011 stands
// alone for 0.
TEST(SonyColumnBitReader, ReadsEachLengthOfCode) {
  // Codes for 0, +1, -1, +3 (2 bits), -5 (3 bits), +9 (4 bits), -17 (5 bits), +32767 (15 bits), -65535 (16 bits).
  const std::vector<std::pair<uint32_t, uint32_t>> bits = {{0b011, 3},
                                                           {0b111, 3},
                                                           {0b110, 3},
                                                           {0b1011, 4},
                                                           {0b010010, 6},
                                                           {0b0011001, 7},
                                                           {0b000101110, 9},
                                                           {0b00000000000001, 14},
                                                           {0b111111111111111, 15},
                                                           {0b000000000000001, 15},
                                                           {0, 16}};
  test::Bytes bytes;
  uint64_t pending = 0;
  uint32_t count = 0;
  // The length goes with each value because leading zeros are part of a code. Codes are joined
  // highest bit first and whole bytes are taken off at once, so at most 7 bits wait between codes;
  // older bits that shift out of the top of `pending` have been written already.
  for (const auto& [value, length] : bits) {
    pending = pending << length | value;
    count += length;
    while (count >= 8) bytes.push_back(static_cast<uint8_t>(pending >> (count -= 8)));
  }
  // The codes make 95 bits, so 7 are left after eleven bytes and move up by one to fill the last
  // byte from its top.
  bytes.push_back(static_cast<uint8_t>(pending << (8 - count)));
  bytes.insert(bytes.end(), 4, 0);
  SonyColumnBitReader reader(bytes);
  for (const int32_t expected : {0, 1, -1, 3, -5, 9, -17, 32767, -65535})
    EXPECT_EQ(reader.DecodeDifference(), expected);
}

// The first and last samples of a pixel pass through, and the two between become their mean with a
// half rounded up: (200 + 301) / 2 = 250.5 gives 251. The repacker presents itself as a four-plane
// image of the target's bounds, and it can only be written.
TEST(SonyARQRepacker, FoldsFourSamplesIntoThreePlanesAndCannotBeRead) {
  zv_host host;
  auto image = host.Make_dng_image(dng_rect::OfSize(1, 2), 3, PixelType::kUint16);
  SonyARQRepacker repacker(*image);
  std::vector<uint16_t> pixels = {100, 200, 301, 400, 7, 8, 8, 9};
  const dng_pixel_buffer buffer(repacker.Bounds(), 0, 4, PixelType::kUint16, PlanarConfiguration::kInterleaved,
                                pixels.data());
  repacker.Put(buffer);
  EXPECT_EQ(SamplesOf(*image), (std::vector<uint16_t>{100, 251, 400, 7, 8, 9}));
  // The buffer that was written is left as it was.
  EXPECT_EQ(pixels[1], 200);
  std::vector<uint16_t> back(8);
  dng_pixel_buffer read(repacker.Bounds(), 0, 4, PixelType::kUint16, PlanarConfiguration::kInterleaved, back.data());
  EXPECT_RAISES(kErrorProgram, repacker.Get(read));
}

TEST(SonyARQRepacker, TakesTheDirectoryOfAFourShotFileAsItIsRead) {
  // Two rows of three pixels, four little-endian samples each.
  test::Bytes data;
  for (uint16_t i = 0; i < 24; ++i) {
    const uint16_t sample = static_cast<uint16_t>(1000 + 10 * i);
    data.push_back(static_cast<uint8_t>(sample));
    data.push_back(static_cast<uint8_t>(sample >> 8));
  }
  test::TiffBuilder builder(false);
  // The samples are added before the directory is made, because the strip's offset must be known
  // to be written in it.
  const uint32_t offset = builder.Add(data);
  test::TiffDirectory directory;
  directory.Set(kTagImageWidth, kTypeLong, {3})
      .Set(kTagImageLength, kTypeLong, {2})
      .Set(kTagBitsPerSample, kTypeShort, {16, 16, 16, 16})
      .Set(kTagCompression, kTypeShort, {1})
      .Set(kTagPhotometricInterpretation, kTypeShort, {kPhotometricLinearRaw})
      .Set(kTagSamplesPerPixel, kTypeShort, {4})
      .Set(kTagRowsPerStrip, kTypeLong, {2})
      .Set(kTagStripOffsets, kTypeLong, {1.0 * offset})
      .Set(kTagStripByteCounts, kTypeLong, {1.0 * data.size()});
  const test::Bytes file = builder.Finish(directory);
  zv_host host;
  dng_stream stream(file);
  zv_info info;
  info.Parse(host, stream);
  info.PostParse(host);
  auto image = host.Make_dng_image(dng_rect::OfSize(2, 3), 3, PixelType::kUint16);
  SonyARQRepacker repacker(*image);
  // The directory's reader sees only an image to fill with four planes; the repacker folds what it
  // is given into the three planes of `image`. Parse and PostParse must come first, as they make
  // the directory that is read here.
  info.fIFD[0]->ReadImage(host, stream, repacker);
  const std::vector<uint16_t> samples = SamplesOf(*image);
  ASSERT_EQ(samples.size(), 18u);
  // Pixel i holds 1000 + 40 i + (0, 10, 20, 30).
  for (uint32_t i = 0; i < 6; ++i) {
    EXPECT_EQ(samples[3 * i], 1000 + 40 * i);
    EXPECT_EQ(samples[3 * i + 1], 1000 + 40 * i + 15);
    EXPECT_EQ(samples[3 * i + 2], 1000 + 40 * i + 30);
  }
}

TEST(ReadSonyPacked12, DropsTheLastSampleOfAnOddRow) {
  const test::Mosaic mosaic = test::SceneMosaic(5, 3, 4095);
  const test::Bytes bytes = test::EncodeSonyPacked12(mosaic);
  // Two samples take three bytes, so five are coded as three pairs, 9 bytes a row, and the sixth
  // sample must not reach the image or shift the next row.
  ASSERT_EQ(bytes.size(), 9u * 3);
  zv_host host;
  auto image = host.Make_dng_image(dng_rect::OfSize(3, 5), 1, PixelType::kUint16);
  ReadSonyPacked12(host, bytes, *image);
  EXPECT_TRUE(SamplesOf(*image) == mosaic.fSamples);
}

/// The decoders at sizes of no whole groups or pairs, and of part bands, beside LibRaw. LibRaw takes
/// compressed rows only where they fill their groups of 32 exactly, and packed rows only of whole pairs: the others
/// are judged by the samples that were coded.
TEST(SonyDecoders, DecodeSizesOfPartGroupsAndBandsBesideLibRaw) {
  struct Case {
    uint32_t fRawFileType;
    uint32_t fWidth;
    uint32_t fHeight;
    // False where LibRaw's samples are expected to differ from ours. The 64 x 15 case has whole
    // groups and is false for its height alone.
    bool fLibRawReads;
  };
  // LibRaw reads no picture of fewer than 22 rows or columns.
  const Case cases[] = {
      {0, 4001, 23, true}, {0, 25, 23, true},    {1, 4002, 23, true}, {1, 26, 25, true}, {1, 4001, 23, false},
      {1, 25, 23, false},  {2, 32, 22, true},    {2, 64, 47, true},   {2, 96, 23, true}, {2, 4000, 33, true},
      {2, 45, 23, false},  {2, 1000, 25, false}, {2, 64, 15, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "raw file type " << c.fRawFileType << ", " << c.fWidth << " x " << c.fHeight);
    // Packed samples have 12 bits, so larger ones could not come back as they were coded.
    const test::Mosaic mosaic = test::StepMosaic(c.fWidth, c.fHeight, c.fRawFileType == 1 ? 4095 : 16383);
    test::Bytes data;
    test::Mosaic expected = mosaic;
    if (c.fRawFileType == 0) {
      for (const uint16_t sample : mosaic.fSamples) data.insert(data.end(), {uint8_t(sample), uint8_t(sample >> 8)});
    } else if (c.fRawFileType == 1) {
      data = test::EncodeSonyPacked12(mosaic);
    } else {
      test::CodedMosaic coded = test::EncodeSonyCompressed(mosaic, test::kSonyFlatCurve);
      data = std::move(coded.fBytes);
      // Compressed rows come back as the coder's rounded samples, so these replace the mosaic as
      // what is expected.
      expected = std::move(coded.fDecoded);
    }
    zv_host host;
    host.SetThreadCount(4);
    auto image = host.Make_dng_image(dng_rect::OfSize(c.fHeight, c.fWidth), 1, PixelType::kUint16);
    if (c.fRawFileType == 0) {
      for (uint32_t row = 0; row < c.fHeight; ++row) {
        // Plain words need no decoding: the mosaic's rows go into the image as they are, and
        // LibRaw's reading of the file is compared with them. The cast is there because the buffer
        // takes a pointer to mutable samples, though Put only reads from it.
        dng_pixel_buffer line(dng_rect(int32_t(row), 0, int32_t(row) + 1, int32_t(c.fWidth)), 0, 1, PixelType::kUint16,
                              PlanarConfiguration::kInterleaved,
                              const_cast<uint16_t*>(&mosaic.fSamples[size_t{row} * c.fWidth]));
        image->Put(line);
      }
    } else if (c.fRawFileType == 1) {
      ReadSonyPacked12(host, data, *image);
    } else {
      ReadSonyCompressed(host, data, *image, test::kSonyFlatCurve);
    }
    const std::vector<uint16_t> decoded = SamplesOf(*image);
    EXPECT_TRUE(decoded == expected.fSamples);
    const test::JudgedRaw judged = test::LibRawSamples(test::MakeARW(mosaic, {.fRawFileType = c.fRawFileType}).fBytes);
    // This holds both ways: a case marked false fails if LibRaw's samples match after all, and its
    // mark must then be changed.
    EXPECT_EQ(judged.fSamples == decoded, c.fLibRawReads);
  }
}

TEST(SonyDecryptWords, IsItsOwnInverseAndWhatExifToolDeciphers) {
  test::Bytes bytes(64);
  for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<uint8_t>(i * 7);
  test::Bytes enciphered = bytes;
  SonyDecryptPad pad;
  SonyDecryptInit(pad, 0xDEADBEEF);
  SonyDecryptWords(pad, enciphered);
  EXPECT_NE(enciphered, bytes);
  // Deciphering needs a new pad from the same key, as the first has moved on by the 64 bytes that
  // it enciphered.
  SonyDecryptPad again;
  SonyDecryptInit(again, 0xDEADBEEF);
  // A pad runs on from call to call: two halves decipher as the whole.
  SonyDecryptWords(again, std::span(enciphered).first(24));
  SonyDecryptWords(again, std::span(enciphered).subspan(24));
  EXPECT_EQ(enciphered, bytes);

  // ExifTool deciphers the private directory that our cipher wrote.
  const test::Mosaic mosaic = test::SceneMosaic(64, 32, 4000);
  test::ArwOptions options;
  options.fModel = "ILCE-7S";
  options.fRawFileType = 0;
  options.fBlacks = {511, 512, 513, 514};
  options.fWhiteBalance = {2345, 1024, 1025, 1678};
  options.fKey = 0x9A3C51E7;
  const test::TemporaryFolder folder;
  test::WriteFile(folder.Path() / "cipher.arw", test::MakeARW(mosaic, options).fBytes);
  // The three -s options leave bare values, one line for each tag in the order asked, and -n keeps
  // them as plain numbers, so the output can be compared as one exact string.
  const auto result = test::RunCommand(
      {"exiftool", "-n", "-s", "-s", "-s", "-BlackLevel", "-WB_RGGBLevels", folder.Path() / "cipher.arw"});
  // The checks of the cipher against itself have run by now, so a skip leaves out only the
  // comparison with ExifTool.
  if (result.status != 0) GTEST_SKIP() << "exiftool is not installed";
  EXPECT_EQ(result.output, "511 512 513 514\n2345 1024 1025 1678\n");
}

}  // namespace
