/*
 * Tests the JPEG encoder through its C interface and through the engine's C++ wrapper. Most tests
 * draw a synthetic picture, encode it into a byte vector, and then check the decoded pixels, the
 * bytes themselves or the list of marker segments. Encoding owns one encoder together with the
 * vector that its writer callback fills, and Encode wraps that for a single picture.
 * InitZQJPEGOnce runs before an encoder is created, the local control is set before the first
 * write, and an encoder takes one picture only. The wide-build flag and the codec switches are
 * global, so the tests that change them put them back for the tests that follow.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "foundation/streams/memory_stream.h"
#include "jpeg/codec.h"
#include "jpeg/common/wide.h"
#include "support/byte_picture.h"
#include "support/raises.h"

extern "C" int DefaultQualityFromC(void);

namespace {

using test::BytePicture;
using test::Bytes;
using test::JudgeDecodeJPEG;

// The colour space follows from the channel count, by index channels - 1: 1 gives grey, 2 native,
// 3 RGB and 4 CMYK. The count must therefore be 1 to 4, and both sides must fit the header's 16
// bits.
ZQJPEGHeader HeaderOf(const BytePicture& picture) {
  constexpr int32_t kSpaces[] = {eZQJPEGColorSpaceGrey, eZQJPEGColorSpaceNative, eZQJPEGColorSpaceRGB,
                                 eZQJPEGColorSpaceCMYK};
  return {uint16_t(picture.width), uint16_t(picture.height), uint8_t(picture.channels), kSpaces[picture.channels - 1]};
}

/// An encoder of the C interface that writes into memory.
struct Encoding {
  // The writer's context is this object's own vector, so an Encoding has to stay in place for as
  // long as its encoder may write. The members' initializers run before this body, so the vector
  // already exists when the encoder is created.
  explicit Encoding(const ZQJPEGEncodeOptions& options, ZQJPEGEncoderLocalControl control = {3, 1}) {
    InitZQJPEGOnce();
    const ZQJPEGWriter writer = {&bytes, [](void* context, const uint8_t* data, uint32_t length, uint32_t) {
                                   auto& bytes = *static_cast<Bytes*>(context);
                                   // Appending each run as it comes keeps the stream in writing
                                   // order, and returning true tells the encoder to go on.
                                   bytes.insert(bytes.end(), data, data + length);
                                   return true;
                                 }};
    EXPECT_EQ(ZQJPEGEncoderCreate(&writer, &options, &encoder), 0);
    // This replaces whatever scheduler the argument carried. A test that needs another one, or
    // none, must call ZQJPEGEncoderSetLocalControl again after construction.
    control.scheduler = ZQJPEG::EngineScheduler(control.threadCount > 1);
    ZQJPEGEncoderSetLocalControl(encoder, &control);
  }
  // The encoder is released in the destructor's body, before the members are destroyed, so the
  // vector its writer points to is still alive at that moment.
  ~Encoding() { ZQJPEGEncoderRelease(encoder); }

  ZQJPEGError Write(const BytePicture& picture) { return Write(picture, HeaderOf(picture)); }
  // Takes the header apart from the picture, so that a test can pair sound pixels with a header
  // that contradicts them.
  ZQJPEGError Write(const BytePicture& picture, const ZQJPEGHeader& header) {
    return Write(header, ZQJPEG::ContentOf(picture.Buffer()));
  }
  ZQJPEGError Write(const ZQJPEGHeader& header, const ZQJPEGImageContent& content) {
    return ZQJPEGEncoderWriteContent(encoder, &header, &content);
  }

  Bytes bytes;
  ZQJPEGEncoder* encoder = nullptr;
};

// The bytes are copied out before the destructor releases the encoder, so the stream must be
// complete when the write returns. A failed write is recorded without ending the test, and
// whatever was written is still returned.
Bytes Encode(const BytePicture& picture, const ZQJPEGEncodeOptions& options,
             ZQJPEGEncoderLocalControl control = {3, 1}) {
  Encoding encoding(options, control);
  EXPECT_EQ(encoding.Write(picture), 0);
  return encoding.bytes;
}

// A stream that the judge yields no picture for becomes a default-constructed one, which leaves it
// to the caller's comparison to expose the failure.
BytePicture Judged(const Bytes& stream) { return JudgeDecodeJPEG(stream).value_or(BytePicture()); }

// Builds options that bring their own quantization and Huffman tables. Only quantization table 0
// is filled, and the table numbers are left at their defaults. The step is 16 bits wide so that a
// test can also ask for 256, which the encoder must refuse.
ZQJPEGEncodeOptions WithCallerTables(uint16_t step) {
  ZQJPEGEncodeOptions options = {.quality = eZQJPEGQualityCallerTables,
                                 .qualityParams = {.horizontalFactors = {1, 1, 1, 1}, .verticalFactors = {1, 1, 1, 1}},
                                 .huffmanMode = eZQJPEGHuffmanCallerTables};
  std::ranges::fill(options.qualityParams.tables[0], step);
  const auto useSlotOneOnly = [](ZQJPEGDHTEntry& entry, const ZQJPEG::HuffmanRecord& record) {
    // Two slots are declared, but the four selectors point to slot 1 and slot 0 stays empty. An
    // encoder that ignored the selectors would find no codes there.
    entry = {.selectors = {1, 1, 1, 1}, .slotCount = 2};
    std::ranges::copy(record.counts, entry.counts[1]);
    std::ranges::copy(record.values, entry.values[1]);
  };
  useSlotOneOnly(options.compressionParams.dc, ZQJPEG::StandardDCRecord(false));
  useSlotOneOnly(options.compressionParams.ac, ZQJPEG::StandardACRecord(false));
  return options;
}

// Scan and Huffman modes change how the quantized coefficients are stored, not their values, so
// the streams differ while the decoded pixels must match exactly. Comparing bytes would not work
// here.
TEST(JPEGEncoder, EveryModeHoldsTheSamePixelsOnAnyNumberOfThreads) {
  for (const BytePicture& picture : {test::MakeScene(1, 1), test::MakeScene(17, 13), test::MakeScene(91, 70, 1),
                                     test::MakeScene(91, 70, 4), test::MakeScene(301, 70)}) {
    // The two small pictures go through all 13 levels. Pictures wider than 17 pixels take steps of
    // 6, so levels 0, 6 and 12, which keeps the nested loops affordable.
    for (int32_t level = 0; level <= 12; level += picture.width > 17 ? 6 : 1) {
      // The reference comes from one thread without vector code, whereas the streams below use
      // Encode's default of three threads with vector code. One equality thus covers threads,
      // vector forms and modes together.
      const BytePicture expected =
          Judged(Encode(picture, {.quality = level, .huffmanMode = eZQJPEGHuffmanExact}, {1, 0}));
      // Equality alone would also hold if each variant were equally bad, so the reference itself
      // must come close to the source: above 46 dB at level 12 and above 27 dB at the others.
      EXPECT_GT(PSNR(expected, picture), level == 12 ? 46 : 27) << picture.width << " " << level;
      for (int32_t scanMode = eZQJPEGScanBaseline; scanMode <= eZQJPEGScanProgressiveRefinedTwice; ++scanMode) {
        for (const int32_t huffmanMode : {eZQJPEGHuffmanSampled, eZQJPEGHuffmanExact, eZQJPEGHuffmanFixed}) {
          const Bytes stream = Encode(picture, {.quality = level, .scanMode = scanMode, .huffmanMode = huffmanMode});
          EXPECT_TRUE(Judged(stream) == expected)
              << picture.width << " " << level << " " << scanMode << " " << huffmanMode;
        }
      }
    }
  }
}

TEST(JPEGEncoder, ReadsInterleavedPixelsAsItReadsPlanes) {
  for (const uint32_t channels : {1, 3, 4}) {
    // Neither 37 nor 21 is a multiple of 8, so the blocks at the right and bottom edges are
    // incomplete in each of the layouts.
    const BytePicture picture = test::MakeScene(37, 21, channels);
    // Each pixel followed by a byte that is not part of it, and the same channels as separate planes.
    Bytes padded, planar(picture.samples.size());
    for (size_t i = 0; i < picture.samples.size(); ++i) {
      padded.push_back(picture.samples[i]);
      if (i % channels == channels - 1) padded.push_back(0xA5);
      // The remainder picks the plane and the quotient the pixel. With 3 channels a plane has 37 *
      // 21 = 777 samples, so sample 5 is channel 2 of pixel 1 and goes to 2 * 777 + 1 = 1555. In
      // the padded copy it sits at 6, behind one filler byte.
      planar[i % channels * picture.width * picture.height + i / channels] = picture.samples[i];
    }
    // The two steps are the distances to the next pixel and to the next row. With 3 channels they
    // are 4 and 148 bytes here, against 1 and 37 for the separate planes.
    ZQJPEGImageContent interleaved = {{}, int32_t(channels + 1), int32_t((channels + 1) * picture.width)};
    ZQJPEGImageContent separate = {{}, 1, int32_t(picture.width)};
    for (uint32_t k = 0; k < channels; ++k) {
      // The planes of the interleaved layout start one byte apart in the same buffer and overlap.
      // The filler byte belongs to none of them, so if it were read, the bytes compared below
      // would differ.
      interleaved.planes[k] = padded.data() + k;
      separate.planes[k] = planar.data() + size_t{k} * picture.width * picture.height;
    }
    for (const int32_t level : {4, 9}) {
      const ZQJPEGEncodeOptions options = {.quality = level, .huffmanMode = eZQJPEGHuffmanExact};
      Encoding fromInterleaved(options), fromPlanes(options);
      EXPECT_EQ(fromInterleaved.Write(HeaderOf(picture), interleaved), 0);
      EXPECT_EQ(fromPlanes.Write(HeaderOf(picture), separate), 0);
      EXPECT_TRUE(fromInterleaved.bytes == fromPlanes.bytes) << channels << " " << level;
      EXPECT_TRUE(fromPlanes.bytes == Encode(picture, options)) << channels << " " << level;
    }
  }
}

/// The codes of the segments before the first scan, each with the first byte of its payload.
std::vector<std::pair<uint8_t, uint8_t>> SegmentsBeforeScan(const Bytes& stream) {
  std::vector<std::pair<uint8_t, uint8_t>> segments;
  // The walk starts behind the two bytes of the start marker. The bound keeps the marker, the
  // length and the first payload byte inside the stream, so a truncated stream ends the loop.
  for (size_t at = 2; at + 4 < stream.size() && stream[at + 1] != ZQJPEG::kMarkerSOS;) {
    segments.emplace_back(stream[at + 1], stream[at + 4]);
    // The big-endian length counts its own two bytes but not the marker's two. A restart interval
    // segment has length 4, for example, and moves the position by 6.
    at += 2 + (stream[at + 2] << 8 | stream[at + 3]);
  }
  return segments;
}

// Metadata can arrive as a record, which holds only the payload and the marker's number, or as a
// raw segment with marker and length included. The order of the segments before the scan shows
// what the encoder made of each.
TEST(JPEGEncoder, WritesItsOwnColorTransformUnlessTheCallerDid) {
  using namespace ZQJPEG;
  const BytePicture picture = test::MakeScene(17 * 8, 9);
  Bytes transform(kColorTransformIdentifier.begin(), kColorTransformIdentifier.end());
  transform.insert(transform.end(), {0, 100, 0, 0, 0, 0, 0});
  // The length byte adds 2 for the length field itself, and its high byte can stay 0 because the
  // payload is short.
  Bytes segment = {kMarkerPrefix, kMarkerAPP14, 0, uint8_t(transform.size() + 2)};
  segment.insert(segment.end(), transform.begin(), transform.end());
  // The record names its marker by the distance from APP0, which is 14 here, not by the marker's
  // code.
  const ZQJPEGMetaData record = {transform.data(), uint16_t(transform.size()), kMarkerAPP14 - kMarkerAPP0};

  for (const bool asSegment : {false, true}) {
    Encoding encoding({.quality = 8,
                       .scanMode = asSegment ? eZQJPEGScanProgressive : eZQJPEGScanBaseline,
                       .huffmanMode = eZQJPEGHuffmanExact});
    asSegment ? ZQJPEGEncoderBulkWriteMetaData(encoding.encoder, segment.data(), uint32_t(segment.size()))
              : ZQJPEGEncoderWriteMetaData(encoding.encoder, &record);
    ASSERT_EQ(encoding.Write(picture), 0);
    using Segments = std::vector<std::pair<uint8_t, uint8_t>>;
    // The interval is a row of MCUs in a sequential frame, and none in a progressive one.
    const Segments sequential = {{kMarkerAPP14, kColorTransformIdentifier[0]},
                                 {kMarkerDQT, 0},
                                 {kMarkerDRI, 0},
                                 {kMarkerSOF0, 8},
                                 {kMarkerDHT, 0x00}};
    // Two colour transforms are expected in this run: the caller's raw segment comes first, and
    // the encoder's own follows just ahead of the frame header. The run with the record expects
    // the caller's alone.
    const Segments progressive = {{kMarkerAPP14, kColorTransformIdentifier[0]}, {kMarkerDQT, 0},  {kMarkerDRI, 0},
                                  {kMarkerAPP14, kColorTransformIdentifier[0]}, {kMarkerSOF2, 8}, {kMarkerDHT, 0x00}};
    EXPECT_EQ(SegmentsBeforeScan(encoding.bytes), asSegment ? progressive : sequential);
    // The pattern is the marker with its fixed length of 4, so the interval lies in bytes 4 and 5
    // of the match. Without a match the search yields the end, which the assertion catches before
    // the low byte is read.
    const auto dri = std::ranges::search(encoding.bytes, Bytes{kMarkerPrefix, kMarkerDRI, 0, 4}).begin();
    ASSERT_LT(dri + 5, encoding.bytes.end());
    // The picture is 17 * 8 = 136 pixels wide, which makes 17 MCUs of 8 pixels in a row. The
    // progressive stream still has the segment, but with an interval of 0.
    EXPECT_EQ(dri[5], asSegment ? 0 : 17);
  }
  Encoding unscheduled({});
  // Replaces the control set by the constructor with one that asks for two threads and names no
  // scheduler. The encoder must report this as an error of its own.
  const ZQJPEGEncoderLocalControl noScheduler = {.threadCount = 2, .useVector = 1};
  ZQJPEGEncoderSetLocalControl(unscheduled.encoder, &noScheduler);
  EXPECT_EQ(unscheduled.Write(picture), eZQJPEGErrorInvalidTaskScheduler);
  const ZQJPEGMetaData tooLong = {transform.data(), kLongestPayload + 1, 0};
  // The temporary Encoding lives until the end of the full expression, so its encoder is still
  // valid during the call.
  EXPECT_EQ(ZQJPEGEncoderWriteMetaData(Encoding({}).encoder, &tooLong), eZQJPEGErrorInvalidArgument);
}

TEST(JPEGEncoder, SizeAndFidelityRiseWithTheLevel) {
  const BytePicture picture = test::MakeScene(1300, 1300);
  size_t previousSize = 0;
  double previousFidelity = 0;
  for (int32_t level = 0; level <= 12; ++level) {
    // Scan modes cycle from 0 to 7 and start again at level 8. This may vary freely because the
    // scan mode does not affect the decoded pixels, so fidelity depends on the level alone.
    const Bytes stream = Encode(picture, {.quality = level, .scanMode = level % 8, .huffmanMode = eZQJPEGHuffmanExact});
    const double fidelity = PSNR(Judged(stream), picture);
    // The exchange hands over the previous level's value and stores this one's in its place. Each
    // level must be strictly better than the one before, and level 0 better than zero.
    EXPECT_GT(fidelity, std::exchange(previousFidelity, fidelity)) << level;
    // Odd levels use Huffman mode 1 and even ones mode 0, so the growth from one level to the next
    // must outweigh the difference between the two modes.
    const size_t size = Encode(picture, {.quality = level, .huffmanMode = level % 2 ? 1 : 0}).size();
    EXPECT_GT(size, std::exchange(previousSize, size)) << level;
  }
}

TEST(JPEGEncoder, WritesTheSameBytesWithoutTheWideBuildsOfItsLoopsOrItsVectorForms) {
  // Noise drives the transforms to the ends of their ranges; grey and CMYK take the other conversions.
  BytePicture noise(67, 35, 3);
  // The multiplication scatters the index, and bits 24 to 31 of the product decide between the two
  // extremes. Index 1 gives 0x9E, which is 158 and so becomes 255, while index 2 gives 0x3C, which
  // is 60 and becomes 0. The noise is the same on each run.
  for (size_t i = 0; i < noise.samples.size(); ++i) noise.samples[i] = uint8_t(i * 2654435761u >> 24) > 127 ? 255 : 0;
  for (const BytePicture& picture :
       {test::MakeScene(301, 70), noise, test::MakeScene(45, 30, 1), test::MakeScene(45, 30, 4)}) {
    for (int32_t level = 0; level <= 12; level += 2) {
      for (const int32_t huffmanMode : {eZQJPEGHuffmanExact, eZQJPEGHuffmanFixed}) {
        for (const uint8_t deadZone : {0, 1}) {
          const ZQJPEGEncodeOptions options = {.quality = level, .huffmanMode = huffmanMode};
          const Bytes wide = Encode(picture, options, {.threadCount = 3, .useVector = 1, .useDeadZone = deadZone});
          // The flag is global and covers only this one encoding. It has to be set back before the
          // portable run and the next pass, or the streams named wide would be made without the
          // wide builds.
          ZQJPEG::Impl::gAllowWide = false;
          const Bytes narrow = Encode(picture, options, {.threadCount = 3, .useVector = 1, .useDeadZone = deadZone});
          ZQJPEG::Impl::gAllowWide = true;
          const Bytes portable = Encode(picture, options, {.threadCount = 3, .useVector = 0, .useDeadZone = deadZone});
          EXPECT_TRUE(narrow == wide && portable == wide)
              << picture.width << " x " << picture.height << " x " << picture.channels << ", quality " << level
              << ", Huffman mode " << huffmanMode << ", dead zone " << int(deadZone);
        }
      }
    }
  }
}

TEST(JPEGEncoder, KeepsPhotographsFaithful) {
  SKIP_WITHOUT_SAMPLES();
  for (const char* name : {"photos/portrait-woman.jpg", "photos/landscape-mountains.jpg", "photos/redeye-couple.jpg"}) {
    // The samples are JPEG files themselves. Their decoded pixels serve as the original, so the
    // measure counts only the loss that this encoder adds.
    const BytePicture picture = Judged(test::ReadFile(test::Sample(name)));
    EXPECT_GT(PSNR(Judged(Encode(picture, {.quality = 10})), picture), 38) << name;
    EXPECT_GT(PSNR(Judged(Encode(picture, {.quality = 12})), picture), 44) << name;
  }
}

TEST(JPEGEncoder, FastTransformAndDeadZoneCostLittleFidelity) {
  const BytePicture picture = test::MakeScene(200, 150);
  for (const int32_t huffmanMode : {eZQJPEGHuffmanExact, eZQJPEGHuffmanFixed}) {
    const ZQJPEGEncodeOptions options = {.quality = 8, .huffmanMode = huffmanMode};
    const Bytes plain = Encode(picture, options);
    const double fidelity = PSNR(Judged(plain), picture);
    EXPECT_NEAR(PSNR(Judged(Encode(picture, options, {1, 1, {}, 1})), picture), fidelity, 0.1);
    for (const uint8_t fast : {0, 1}) {
      const Bytes stream = Encode(picture, options, {.useVector = 1, .useFastTransform = fast, .useDeadZone = 1});
      // The dead zone must pay for itself: the stream has to be strictly smaller than the plain
      // one, and its fidelity may move by at most 2.5 dB, with or without the fast transform.
      EXPECT_LT(stream.size(), plain.size());
      EXPECT_NEAR(PSNR(Judged(stream), picture), fidelity, 2.5);
    }
  }
}

TEST(JPEGEncoder, UsesTheCallersTables) {
  // Steps of 1 give reciprocals beyond 16 bits, which matter where the highest frequencies are strong.
  BytePicture checks(32, 32, 1);
  // The index is x + 32 * y, so the sum has the parity of x + y and neighbours alternate in both
  // directions. Index 32 gives 33, odd, hence 220; index 33 gives 34, even, hence 30. This puts
  // much of the energy into the highest frequencies.
  for (uint32_t i = 0; i < checks.samples.size(); ++i) checks.samples[i] = (i + i / 32) % 2 ? 220 : 30;
  EXPECT_GT(PSNR(Judged(Encode(checks, WithCallerTables(1))), checks), 50);

  ZQJPEGEncodeOptions options = WithCallerTables(1);
  // Slot 1 is the one that the components select. With this count cleared, its codes no longer
  // cover the symbols that were copied with them, and the encoder must refuse the table.
  options.compressionParams.ac.counts[1][15] = 0;
  EXPECT_EQ(Encoding(options).Write(checks), eZQJPEGErrorInvalidArgument);
  // With two slots the valid selectors are 0 and 1. The cleared count is still in place, so the
  // bad selector has to be reported in preference to the bad table.
  options.compressionParams.ac.selectors[0] = 2;
  EXPECT_EQ(Encoding(options).Write(checks), eZQJPEGErrorInvalidHuffmanSlot);
}

/// The Huffman tables of the chrominance, as the stream's DHT segments give them.
std::vector<Bytes> ChrominanceTables(const Bytes& stream) {
  std::vector<Bytes> tables;
  for (size_t at = 2; at + 4 < stream.size() && stream[at + 1] != ZQJPEG::kMarkerSOS;) {
    const size_t end = at + 2 + (stream[at + 2] << 8 | stream[at + 3]);
    // One segment may hold several tables, each made of a class and number byte, 16 counts and the
    // values. The marker test in the condition skips the loop for other segments, and the bound
    // keeps the counts inside this one.
    for (size_t table = at + 4; stream[at + 1] == ZQJPEG::kMarkerDHT && table + 17 <= end;) {
      size_t values = 0;
      // The counts per code length add up to the number of values. A table with 12 values, for
      // example, takes 17 + 12 = 29 bytes.
      for (size_t length = 1; length <= 16; ++length) values += stream[table + length];
      // The low four bits are the table's number and the high four its class. So 0x01 and 0x11,
      // the DC and AC tables of number 1, are kept, while 0x00 and 0x10 are left to the luminance.
      if ((stream[table] & 0x0F) != 0)
        tables.emplace_back(stream.begin() + table, stream.begin() + table + 17 + values);
      table += 17 + values;
    }
    at = end;
  }
  return tables;
}

TEST(JPEGEncoder, SampledStatisticsAverageChrominanceTruncated) {
  // Chrominance halved, and every coefficient kept as it is.
  ZQJPEGEncodeOptions options = {.quality = eZQJPEGQualityCallerTables,
                                 .qualityParams = {.horizontalFactors = {2, 1, 1}, .verticalFactors = {2, 1, 1}},
                                 .huffmanMode = eZQJPEGHuffmanSampled};
  for (auto& table : options.qualityParams.tables) std::ranges::fill(table, 1);
  // In every other MCU row, a red one level higher in each cell's lower row: its mean rounds up a level, and
  // truncated stays as the flat picture's.
  constexpr uint32_t kWidth = 16 * 21;
  constexpr uint32_t kHeight = 16 * 6;
  BytePicture flat(kWidth, kHeight, 3);
  std::ranges::fill(flat.samples, 100);
  BytePicture halfUp = flat;
  for (uint32_t y = 0; y < kHeight; ++y) {
    for (uint32_t x = 0; x < kWidth; ++x) halfUp.At(x, y, 0) += y / 16 % 2 == 1 && y % 2 == 1 ? 1 : 0;
  }
  // Without this check, the equality below would also hold for two streams that have no
  // chrominance tables at all.
  ASSERT_FALSE(ChrominanceTables(Encode(flat, options)).empty());
  EXPECT_EQ(ChrominanceTables(Encode(halfUp, options)), ChrominanceTables(Encode(flat, options)));
  // The coded blocks round the mean up, as the exact statistics count them.
  options.huffmanMode = eZQJPEGHuffmanExact;
  EXPECT_NE(ChrominanceTables(Encode(halfUp, options)), ChrominanceTables(Encode(flat, options)));
}

TEST(JPEGEncoder, AdaptiveQualitiesObeyTheirCap) {
  const BytePicture picture = test::MakeScene(200, 150);
  const ZQJPEGEncodeOptions options = {.quality = eZQJPEGQualityAdaptiveHigh, .huffmanMode = eZQJPEGHuffmanExact};
  // The cap is sizeOptimizerLevel. Under 12 the adaptive quality must come out more than 1 dB
  // better than under 0, which shows that the cap takes effect, while the capped picture still has
  // to stay above 30 dB.
  const double free = PSNR(Judged(Encode(picture, options, {.sizeOptimizerLevel = 12})), picture);
  const double capped = PSNR(Judged(Encode(picture, options, {.sizeOptimizerLevel = 0})), picture);
  EXPECT_GT(capped, 30);
  EXPECT_GT(free, capped + 1);
  EXPECT_EQ(Encoding({.quality = eZQJPEGQualityAdaptiveLow}).Write(picture), eZQJPEGErrorUnknown);
}

TEST(JPEGEncoder, RefusesWhatItCannotEncode) {
  EXPECT_EQ(DefaultQualityFromC(), 8);
  const BytePicture picture = test::MakeScene(8, 8);
  // Each header has a single flaw: no width, a colour space that does not fit three channels, no
  // channels, one channel too many, or an undecided colour space. The picture is sound, so the
  // header alone must cause the refusal.
  for (const ZQJPEGHeader& header : {ZQJPEGHeader{0, 8, 3, eZQJPEGColorSpaceRGB},
                                     {8, 8, 3, eZQJPEGColorSpaceGrey},
                                     {8, 8, 0, eZQJPEGColorSpaceNative},
                                     {8, 8, 5, eZQJPEGColorSpaceNative},
                                     {8, 8, 3, eZQJPEGColorSpaceDefault}}) {
    EXPECT_EQ(Encoding({}).Write(picture, header), eZQJPEGErrorInvalidArgument);
  }
  ZQJPEGEncodeOptions halvedAcrossOnly = WithCallerTables(1), noFactor = WithCallerTables(1),
                      fifthTable = WithCallerTables(1);
  halvedAcrossOnly.qualityParams.horizontalFactors[0] = 2;
  noFactor.qualityParams.verticalFactors[2] = 0;
  fifthTable.qualityParams.tableNumbers[1] = 4;
  // Levels end at 12, steps of 0 and 256 lie just outside 1 to 255, and table numbers end at 3.
  // The other two sets have a factor of 2 across with 1 down, and a factor of 0.
  for (const auto& options :
       {{.quality = 13}, WithCallerTables(0), WithCallerTables(256), halvedAcrossOnly, noFactor, fifthTable}) {
    EXPECT_EQ(Encoding(options).Write(picture), eZQJPEGErrorInvalidArgument);
  }

  Encoding finished({});
  finished.Write(picture);
  // An encoder is spent after one picture. The second write must fail and not append another image
  // to the same stream.
  EXPECT_EQ(finished.Write(picture), eZQJPEGErrorWriteFailed);
}

/// Runs each item at once, and reports a failure from its second wait on.
ZQJPEGTaskScheduler FailingScheduler() {
  struct Group {
    int waits = 0;
  };
  // These lambdas capture nothing, as they have to convert to plain function pointers. The count
  // of waits therefore lives in the group that createGroup allocates and destroyGroup deletes.
  // Items run inside submit on the calling thread, so the work is already done when wait reports
  // the failure.
  return {.createGroup = []() -> void* { return new Group; },
          .submit = [](void*, const ZQJPEGWorkItem* item) { item->entry(item->argument); },
          .wait = [](void* group) -> uint64_t { return ++static_cast<Group*>(group)->waits < 2 ? 0 : 77ull << 32; },
          .destroyGroup = [](void* group) { delete static_cast<Group*>(group); }};
}

TEST(JPEGEncoder, FailsWithTheErrorThatTheSchedulerReports) {
  const BytePicture picture = test::MakeScene(40, 64);
  Encoding encoding({.quality = 8, .huffmanMode = eZQJPEGHuffmanFixed});
  const ZQJPEGEncoderLocalControl control = {.threadCount = 2, .useVector = 1, .scheduler = FailingScheduler()};
  ZQJPEGEncoderSetLocalControl(encoding.encoder, &control);
  EXPECT_EQ(encoding.Write(picture), 77);
  // A failed encoding must not look finished. Coded data puts a zero byte behind each 0xFF, so
  // these two bytes cannot turn up there by chance.
  const std::array<uint8_t, 2> end = {ZQJPEG::kMarkerPrefix, ZQJPEG::kMarkerEOI};
  EXPECT_TRUE(std::ranges::search(encoding.bytes, end).empty());

  const Bytes stream = Encode(picture, {.quality = 8});
  // The cast only fits the context's type. The callback turns it back into a pointer to const and
  // does not modify the stream.
  const ZQJPEGReader reader = {.context = const_cast<Bytes*>(&stream),
                               .read = [](void* context, uint8_t* buffer, uint32_t size, uint32_t* delivered) {
                                 const auto& bytes = *static_cast<const Bytes*>(context);
                                 *delivered = std::min<uint32_t>(size, uint32_t(bytes.size()));
                                 std::copy_n(bytes.begin(), *delivered, buffer);
                                 return true;
                               }};
  ZQJPEGDecodeOptions options;
  ZQJPEGDecodeOptionsInitDefault(&options);
  ZQJPEGDecoder* decoder = nullptr;
  ASSERT_EQ(ZQJPEGDecoderCreate(&reader, &options, &decoder), 0);
  const ZQJPEGDecoderLocalControl decoding = {.threadCount = 2, .useVector = 1, .scheduler = FailingScheduler()};
  ZQJPEGDecoderSetLocalControl(decoder, &decoding);
  BytePicture decoded(picture.width, picture.height, 3);
  const ZQJPEGImageContent target = ZQJPEG::ContentOf(decoded.Buffer());
  // The decoder takes the same kind of scheduler and must pass on the same code, 77, from the
  // upper half of the wait result.
  EXPECT_EQ(ZQJPEGDecoderReadContent(decoder, &target), 77);
  ZQJPEGDecoderRelease(decoder);
}

TEST(JPEGEncoder, EndsAtTheGreatestHeight) {
  // This is the greatest height that the header's 16 bits can hold. Rounded up to whole blocks it
  // becomes 65536 lines, so a 16-bit line counter would wrap to 0 and never reach the end.
  const BytePicture picture(1, 65535, 3);
  const Bytes stream = Encode(picture, {.huffmanMode = eZQJPEGHuffmanFixed}, {1, 1});
  dng_stream source(stream);
  uint32_t lines = 0;
  ZQJPEG::Decoder(source, 1).ReadTiledContent(eZQJPEGColorSpaceRGB,
                                              [&](const dng_pixel_buffer& band) { lines += band.Area().H(); });
  EXPECT_EQ(lines, picture.height);
}

TEST(JPEGEncoder, CountsTheExactSizeWithoutWriting) {
  const BytePicture picture = test::MakeScene(200, 150);
  Encoding counting({});
  // Counting and writing exclude each other, so the combined task is refused, and the task is then
  // set to counting alone.
  EXPECT_EQ(ZQJPEGEncoderSetTask(counting.encoder, eZQJPEGTaskCountSize | eZQJPEGTaskWrite), eZQJPEGErrorInvalidTask);
  ZQJPEGEncoderSetTask(counting.encoder, eZQJPEGTaskCountSize);
  counting.Write(picture);
  int32_t size = 0;
  ZQJPEGEncoderGetJPEGSizeEstimate(counting.encoder, &size);
  EXPECT_TRUE(counting.bytes.empty());
  // The number is compared with a real encoding under the same options and control, so what is
  // called an estimate must be exact to the byte.
  EXPECT_EQ(size_t(size), Encode(picture, {}).size());
}

TEST(JPEGEncoder, EndsTheSourceBeforeTellingTheWriterThatTheStreamIsComplete) {
  struct Calls {
    ZQJPEGImageContent picture;
    bool failsRows;
    std::string log;
  };
  const BytePicture picture = test::MakeScene(30, 20);
  // One word for a run of writes: the last bytes reach the writer before the source hears that the picture is done.
  const ZQJPEGWriter writer = {.write =
                                   [](void* context, const uint8_t*, uint32_t, uint32_t) {
                                     std::string& log = static_cast<Calls*>(context)->log;
                                     if (!log.ends_with("write ")) log += "write ";
                                     return true;
                                   },
                               .done = [](void* calls) { static_cast<Calls*>(calls)->log += "writer "; }};
  const ZQJPEGTiledContentReader reader = {.getRows =
                                               [](void* context, ZQJPEGRect area, ZQJPEGImageContent* rows) {
                                                 auto& calls = *static_cast<Calls*>(context);
                                                 *rows = calls.picture;
                                                 // The callback returns the whole picture's content,
                                                 // moved down to the first line asked for. Null
                                                 // pointers of unused planes stay null, as shifting
                                                 // them would make them look like real planes.
                                                 for (uint8_t*& plane : rows->planes)
                                                   plane += plane ? rows->rowStep * area.top : 0;
                                                 return !calls.failsRows;
                                               },
                                           .done = [](void* calls) { static_cast<Calls*>(calls)->log += "source "; }};
  for (const bool failsRows : {false, true}) {
    Calls calls = {ZQJPEG::ContentOf(picture.Buffer()), failsRows};
    ZQJPEGWriter logged = writer;
    ZQJPEGTiledContentReader source = reader;
    // Both callbacks log into the same object, which is what makes the order between source and
    // writer visible.
    logged.context = source.context = &calls;
    ZQJPEGEncoder* encoder = nullptr;
    const ZQJPEGEncodeOptions options = {.quality = 8, .huffmanMode = eZQJPEGHuffmanExact};
    InitZQJPEGOnce();
    ASSERT_EQ(ZQJPEGEncoderCreate(&logged, &options, &encoder), 0);
    const ZQJPEGHeader header = HeaderOf(picture);
    EXPECT_EQ(ZQJPEGEncoderWriteTiledContent(encoder, &header, &source),
              failsRows ? eZQJPEGErrorCallbackFailed : eZQJPEGErrorNone);
    ZQJPEGEncoderRelease(encoder);
    // If the rows fail, neither side hears that it is done, and not one byte has reached the
    // writer.
    EXPECT_EQ(calls.log, failsRows ? "" : "write source writer ");
  }
}

TEST(JPEGEncoder, HandsTheWriterWhatItHasAtTheEndOfEveryBandOfRows) {
  struct Source {
    ZQJPEGImageContent picture;
    const Bytes* written;
    std::vector<size_t> writtenAtRequest;
  };
  const BytePicture picture = test::MakeScene(40, 80);
  Encoding encoding({.quality = 8, .huffmanMode = eZQJPEGHuffmanFixed}, {.threadCount = 2, .useVector = 1});
  Source source = {ZQJPEG::ContentOf(picture.Buffer()), &encoding.bytes};
  const ZQJPEGTiledContentReader reader = {.context = &source,
                                           .getRows = [](void* context, ZQJPEGRect area, ZQJPEGImageContent* rows) {
                                             auto& source = *static_cast<Source*>(context);
                                             // Each request for rows records how many bytes the
                                             // writer has received so far, which shows from
                                             // outside when the encoder flushes.
                                             source.writtenAtRequest.push_back(source.written->size());
                                             *rows = source.picture;
                                             for (uint8_t*& plane : rows->planes)
                                               plane += plane ? rows->rowStep * area.top : 0;
                                             return true;
                                           }};
  const ZQJPEGHeader header = HeaderOf(picture);
  ASSERT_EQ(ZQJPEGEncoderWriteTiledContent(encoding.encoder, &header, &reader), 0);
  // Bands of two MCU rows of 8 lines, each band's bytes flushed at the end of the next: the second band's request
  // sees the headers up to the end of the scan's (611 bytes), and each later one a band more, up to the band's second
  // restart.
  const Bytes& stream = encoding.bytes;
  size_t at = 2;
  while (at + 4 < stream.size() && stream[at + 1] != ZQJPEG::kMarkerSOS)
    at += 2 + (stream[at + 2] << 8 | stream[at + 3]);
  std::vector<size_t> expected = {0, at + 2 + (stream[at + 2] << 8 | stream[at + 3])};
  for (size_t restarts = 0; at + 1 < stream.size(); ++at) {
    // A zero byte follows each 0xFF of the coded data, so these codes can only be real restart
    // markers.
    const bool restart = stream[at] == ZQJPEG::kMarkerPrefix && stream[at + 1] >= ZQJPEG::kMarkerRST0 &&
                         stream[at + 1] <= ZQJPEG::kMarkerRST7;
    if (restart && ++restarts % 2 == 0) expected.push_back(at + 2);
  }
  // The 80 lines make ten MCU rows and so five bands with one request each. Nine restarts separate
  // the rows, and the second, fourth, sixth and eighth of them give six entries in all. The last
  // is dropped because no request comes after the fifth band.
  expected.resize(5);
  EXPECT_EQ(source.writtenAtRequest, expected);
  EXPECT_TRUE(Judged(encoding.bytes) == Judged(Encode(picture, {.quality = 8, .huffmanMode = eZQJPEGHuffmanFixed})));
}

TEST(JPEGEncoder, PushedStripsGiveTheSameStreamAndAPreviewFromItsThreads) {
  const BytePicture picture = test::MakeScene(50, 123);
  const ZQJPEGHeader header = HeaderOf(picture);
  for (const int32_t huffmanMode : {eZQJPEGHuffmanExact, eZQJPEGHuffmanFixed}) {
    const ZQJPEGEncodeOptions options = {.quality = 7, .huffmanMode = huffmanMode};
    Encoding pushing(options);
    ZQJPEGEncoderSetTask(pushing.encoder, eZQJPEGTaskWrite | eZQJPEGTaskPreview);
    ZQJPEGEncoderWriteHeader(pushing.encoder, &header);
    BytePicture preview(picture.width, picture.height, 3);
    const auto from = [](const BytePicture& pixels, int32_t top) {
      // The view covers just one line, which is enough to get the plane pointers at that line and
      // the row step. The lines below are reached through the step, so the picture must outlive
      // the content.
      return ZQJPEG::ContentOf(pixels.Buffer().View(dng_rect(top, 0, top + 1, 50)));
    };
    for (uint16_t top = 0; const uint16_t height : {5, 5, 60, 1, 52}) {
      const ZQJPEGRect skipping = {uint16_t(top + 1), 0, 1, 50}, strip = {top, 0, height, 50};
      const ZQJPEGImageContent content = from(picture, top);
      // This strip starts one line too late. It must be refused without a trace, since the right
      // strip follows on the same encoder and the final bytes are compared.
      EXPECT_EQ(ZQJPEGEncoderWriteNextTileContent(pushing.encoder, &skipping, &content), eZQJPEGErrorInvalidArgument);
      ZQJPEGRect ready;
      // The preview area is asked for and its target set before the strip is pushed, because the
      // push is what fills it. The area has its own top, which need not be that of the strip.
      ASSERT_EQ(ZQJPEGEncoderGetNextPreviewTileInfo(pushing.encoder, &strip, &ready), 0);
      const ZQJPEGImageContent target = from(preview, ready.top);
      ZQJPEGEncoderSetNextPreviewTileContent(pushing.encoder, &target);
      ASSERT_EQ(ZQJPEGEncoderWriteNextTileContent(pushing.encoder, &strip, &content), 0);
      top += height;
    }
    EXPECT_TRUE(pushing.bytes == Encode(picture, options));
    // The preview is measured against the decoded stream, not the source, because it should show
    // what the encoded picture will look like.
    EXPECT_GT(PSNR(preview, Judged(pushing.bytes)), 48);
  }
}

TEST(JPEGEncoder, TakesMetadataBetweenPushedStripsOnlyBeforeTheScanBegins) {
  const BytePicture picture = test::MakeScene(40, 64);
  const ZQJPEGHeader header = HeaderOf(picture);
  const Bytes payload = {'k', 'e', 'p', 't', 0};
  const ZQJPEGMetaData segment = {payload.data(), uint16_t(payload.size()), 1};
  // The segment's copies before the scan.
  const auto segmentsBeforeScan = [&](const Bytes& stream) {
    const std::array<uint8_t, 2> start = {ZQJPEG::kMarkerPrefix, ZQJPEG::kMarkerSOS};
    Bytes written = {ZQJPEG::kMarkerPrefix, ZQJPEG::kMarkerAPP1, 0, uint8_t(payload.size() + 2)};
    written.insert(written.end(), payload.begin(), payload.end());
    int32_t count = 0;
    // The search stops at the start of the scan, so a copy written later would not be counted.
    // Each match moves the start by one byte, and the loop ends when the search returns the end.
    for (auto at = stream.begin(), end = std::ranges::search(stream, start).begin();
         (at = std::search(at, end, written.begin(), written.end())) != end; ++at) {
      ++count;
    }
    return count;
  };
  // Exact codes wait for every line before the scan, so a segment after the first strip still precedes it; fixed
  // codes begin the scan with the first strip, whose coded bytes a segment would break.
  for (const auto& [huffmanMode, takesLateSegment] :
       {std::pair{eZQJPEGHuffmanExact, true}, std::pair{eZQJPEGHuffmanFixed, false}}) {
    SCOPED_TRACE(huffmanMode);
    const ZQJPEGEncodeOptions options = {.quality = 7, .huffmanMode = huffmanMode};
    Encoding pushing(options);
    ASSERT_EQ(ZQJPEGEncoderWriteHeader(pushing.encoder, &header), 0);
    EXPECT_EQ(ZQJPEGEncoderWriteMetaData(pushing.encoder, &segment), 0);
    for (uint16_t top = 0; const uint16_t height : {16, 48}) {
      const ZQJPEGRect strip = {top, 0, height, 40};
      const ZQJPEGImageContent content = ZQJPEG::ContentOf(picture.Buffer().View(dng_rect(top, 0, top + 1, 40)));
      ASSERT_EQ(ZQJPEGEncoderWriteNextTileContent(pushing.encoder, &strip, &content), 0);
      if (top == 0) {
        const ZQJPEGError expected = takesLateSegment ? eZQJPEGErrorNone : eZQJPEGErrorInvalidArgument;
        EXPECT_EQ(ZQJPEGEncoderWriteMetaData(pushing.encoder, &segment), expected);
        // An empty bulk write must get the same answer as a real segment, so the refusal depends
        // on how far the stream has come and not on the data.
        EXPECT_EQ(ZQJPEGEncoderBulkWriteMetaData(pushing.encoder, payload.data(), 0), expected);
      }
      top += height;
    }
    const Bytes& stream = pushing.bytes;
    EXPECT_EQ(segmentsBeforeScan(stream), takesLateSegment ? 2 : 1);
    EXPECT_TRUE(Judged(stream) == Judged(Encode(picture, options)));
  }
}

// The option "jpegUseClipping".
TEST(JPEGEncoder, EngineWrapperClipsToTheDeadZoneOnlyWhenSwitchedTo) {
  const BytePicture picture = test::MakeScene(120, 90);
  const auto wrapped = [&](bool clips) {
    // The switches are global, so they are set for this one encoding and returned to their
    // defaults before the lambda returns.
    ZQJPEG::SetCodecSwitches({.clipsToDeadZone = clips});
    dng_memory_stream stream;
    ZQJPEG::Encoder(stream, 8, 1).WriteContent(eZQJPEGColorSpaceRGB, picture.Buffer());
    ZQJPEG::SetCodecSwitches({});
    return stream.AsVector();
  };
  const ZQJPEGEncodeOptions options = {.quality = 8, .huffmanMode = eZQJPEGHuffmanExact};
  const Bytes clipped = wrapped(true);
  // Byte equality with the C interface pins down what the wrapper chooses for quality 8: exact
  // Huffman codes and vector code, with the dead zone following the switch.
  EXPECT_TRUE(clipped == Encode(picture, options, {.threadCount = 1, .useVector = 1, .useDeadZone = 1}));
  EXPECT_TRUE(wrapped(false) == Encode(picture, options, {.threadCount = 1, .useVector = 1}));
  EXPECT_LT(clipped.size(), wrapped(false).size());
}

TEST(JPEGEncoder, EngineWrapperCarriesMetadataAndFailures) {
  const BytePicture picture = test::MakeScene(60, 40);
  // This is the longest payload allowed, filled with the byte that starts a marker. A reader that
  // searched for markers and did not go by the segment's length would lose its way in it.
  const Bytes payload(ZQJPEG::kLongestPayload, 0xFF);
  dng_memory_stream stream;
  ZQJPEG::Encoder encoder(stream, 12, 2);
  encoder.WriteMetaData(ZQJPEG::kMarkerAPP2, payload);
  encoder.WriteTiledContent(eZQJPEGColorSpaceRGB, picture.Buffer().Area(), 3,
                            [&](dng_pixel_buffer& band) { band.CopyArea(picture.Buffer(), band.Area(), 0, 3); });
  EXPECT_GT(PSNR(Judged(stream.AsVector()), picture), 46);

  // The encoder left the stream's position to the writing side, so reading begins again at the
  // first byte.
  stream.SetReadPosition(0);
  ZQJPEG::Decoder decoder(stream, 1);
  EXPECT_EQ(decoder.MetaData()[0].marker, ZQJPEG::kMarkerAPP2);
  EXPECT_TRUE(std::ranges::equal(decoder.MetaData()[0].payload, payload));

  // The exception starts inside the callback that should fill a band, and it must reach the caller
  // with its own error code, not as a general encoding failure.
  const auto cancel = [](dng_pixel_buffer&) { ThrowDngError(kErrorCancelled); };
  EXPECT_RAISES(
      kErrorCancelled,
      ZQJPEG::Encoder(stream, 8, 2).WriteTiledContent(eZQJPEGColorSpaceGrey, dng_rect(0, 0, 9, 9), 1, cancel));
}

}  // namespace
