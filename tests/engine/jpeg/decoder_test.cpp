/*
 * Checks the JPEG decoder against a second codec, the judge, which also encodes the test scenes.
 * Results are held to the judge's by a PSNR floor, since two decoders may round differently, while
 * decodes of one stream by this decoder must be equal whatever the thread count or build of its
 * loops. Most tests go through one of two helpers, which read the header to size a picture and
 * then fill it, either in one call or from rows handed to a callback. Others damage or cut streams
 * and expect an error, or drive the C interface through callbacks. Tests that change global
 * switches must put them back, as later tests share them.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <functional>
#include <random>

#include "foundation/host/abort_sniffer.h"
#include "foundation/image/simple_image.h"
#include "foundation/streams/stream.h"
#include "jpeg/codec.h"
#include "jpeg/common/wide.h"
#include "jpeg/decode/inverse_dct.h"
#include "support/byte_picture.h"
#include "support/raises.h"

namespace {

using test::BytePicture;
using test::Bytes;
using ZQJPEG::Decoder;

// ReadHeader comes first because the picture takes its size and channel count from the header it
// returns. Errors leave as exceptions, which the tests of damaged streams rely on.
BytePicture Decode(std::span<const uint8_t> bytes, uint32_t threads = 1, Decoder::Scale scale = Decoder::Scale::kFull) {
  dng_stream stream(bytes);
  Decoder decoder(stream, threads, scale);
  const ZQJPEGHeader header = decoder.ReadHeader();
  BytePicture picture(header.width, header.height, header.channelCount);
  dng_pixel_buffer pixels = picture.Buffer();
  decoder.ReadContent(eZQJPEGColorSpaceDefault, pixels);
  return picture;
}

// Tests pick kinds by index, so a new one belongs at the end: 3 is the judge's default, 5 samples
// 3 by 2, 6 restarts at interval 1, 8 is progressive and 10 has a scan for each component.
const test::JudgeJPEGOptions kKinds[] = {
    {.h = 1, .v = 1},           {.h = 2, .v = 1},
    {.h = 1, .v = 2},           {},
    {.h = 4, .v = 1},           {.h = 3, .v = 2},
    {.restartInterval = 1},     {.restartInterval = 5},
    {.progressive = true},      {.restartInterval = 7, .progressive = true},
    {.scanPerComponent = true}, {.quality = 100, .h = 1, .v = 1, .storeAsRGB = true},
};

TEST(JPEGDecoder, MatchesTheJudgeForEveryKindOnAnyNumberOfThreads) {
  // Apart from the single pixel, the sizes are no multiples of 8, so the last blocks are partly
  // filled: 333 is 41 blocks and 5 columns, 211 is 26 blocks and 3 lines.
  for (const auto& [width, height] : {std::pair(1u, 1u), {17u, 13u}, {333u, 211u}}) {
    for (const auto& kind : kKinds) {
      SCOPED_TRACE(testing::Message() << width << " wide, kind " << &kind - kKinds);
      const Bytes stream = JudgeEncodeJPEG(test::MakeScene(width, height), kind);
      const BytePicture picture = Decode(stream);
      EXPECT_GT(PSNR(picture, *test::JudgeDecodeJPEG(stream)), 42);
      // Threads may change only the speed, so this comparison is exact and has no PSNR margin.
      EXPECT_TRUE(Decode(stream, 3) == picture);
    }
  }
}

TEST(JPEGDecoder, DecodesAlikeWithoutTheWideBuildsOfItsLoops) {
  for (const auto& kind : kKinds) {
    const Bytes stream = JudgeEncodeJPEG(test::MakeScene(333, 211), kind);
    const BytePicture wide = Decode(stream, 3);
    ZQJPEG::Impl::gAllowWide = false;
    const BytePicture narrow = Decode(stream, 3);
    // Restored within the loop, or the next kind's wide decode would run narrow too and the
    // comparison would prove nothing.
    ZQJPEG::Impl::gAllowWide = true;
    EXPECT_TRUE(narrow == wide) << "kind " << &kind - kKinds;
  }
}

// The option "fastRead".
TEST(JPEGDecoder, ReadsAheadOnlyWhenSwitchedTo) {
  const Bytes stream = JudgeEncodeJPEG(test::MakeScene(300, 200), {});
  const auto scan = std::ranges::search(stream, std::array<uint8_t, 2>{0xFF, 0xDA});
  // The scan's data begins after the two marker bytes and the segment, whose big-endian length
  // counts its own two bytes. With length bytes 0 and 12, as for three components, that is 14
  // bytes past the 0xFF.
  const size_t scanStart = size_t(scan.begin() - stream.begin()) + 2 + (scan.begin()[2] << 8 | scan.begin()[3]);
  const BytePicture expected = Decode(stream);
  for (const bool readsAhead : {false, true}) {
    ZQJPEG::SetCodecSwitches({.readsAhead = readsAhead});
    dng_stream source(stream);
    Decoder decoder(source, 1);
    // Reading the header alone is enough to show the difference: without reading ahead, the stream
    // must still stand near the start of the scan's data.
    decoder.ReadHeader();
    // Two bytes at most are looked at ahead of what the decoder has taken.
    EXPECT_EQ(source.Position() <= scanStart + 2, !readsAhead) << source.Position() << " " << scanStart;
    EXPECT_TRUE(Decode(stream) == expected);
  }
  // Puts the default switches back for the tests that follow.
  ZQJPEG::SetCodecSwitches({});
}

TEST(JPEGDecoder, ReadsGreyAndCMYK) {
  for (const uint32_t channels : {1, 4}) {
    const Bytes stream = JudgeEncodeJPEG(test::MakeScene(70, 50, channels), {.h = 1, .v = 1});
    EXPECT_GT(PSNR(Decode(stream), *test::JudgeDecodeJPEG(stream)), 50);
  }
}

TEST(JPEGDecoder, ReadsScansLongerThanItsBuffer) {
  const Bytes stream = JudgeEncodeJPEG(test::MakeScene(700, 500), {.quality = 100, .h = 1, .v = 1});
  // A scene that compressed too well would leave the long scan untested, so the test stops here
  // instead of passing.
  ASSERT_GT(stream.size(), 200'000u);
  EXPECT_GT(PSNR(Decode(stream), *test::JudgeDecodeJPEG(stream)), 48);
}

TEST(JPEGDecoder, GivesBlockMeansAtAnEighth) {
  const Bytes stream = JudgeEncodeJPEG(test::MakeScene(333, 211), {.h = 1, .v = 1});
  EXPECT_GT(PSNR(Decode(stream, 2, Decoder::Scale::kEighth), *test::JudgeDecodeJPEG(stream, 8)), 48);
}

TEST(JPEGDecoder, StoresBandsInPartOfAnImage) {
  const Bytes bytes = JudgeEncodeJPEG(test::MakeScene(40, 70, 1));
  dng_simple_image image(dng_rect(0, 0, 100, 100), 4, PixelType::kUint8);
  // The 7 marks samples that the decoder has not written.
  image.SetConstant(7, image.Bounds());
  dng_stream stream(bytes);
  Decoder(stream, 2).ReadTiledContent(eZQJPEGColorSpaceFillRGB,
                                      zv_TiledContentWriter(image, dng_rect(10, 20, 75, 60), 0));

  BytePicture stored(100, 100, 4);
  dng_pixel_buffer pixels = stored.Buffer();
  image.Get(pixels);
  EXPECT_EQ(stored.At(25, 74, 0), 255);
  EXPECT_EQ(stored.At(25, 74, 2), Decode(bytes).At(5, 64, 0));
  EXPECT_EQ(stored.At(25, 75, 2), 7);
}

/// What ReadContentInParallel hands over, put together; a line handed over twice or not at all fails the test.
BytePicture DecodeInParallel(std::span<const uint8_t> bytes, uint32_t threads, dng_abort_sniffer* sniffer = nullptr,
                             const std::function<void(const dng_rect&)>& onRows = {},
                             Decoder::Scale scale = Decoder::Scale::kFull) {
  dng_stream stream(bytes);
  Decoder decoder(stream, threads, scale);
  const ZQJPEGHeader header = decoder.ReadHeader();
  BytePicture picture(header.width, header.height, header.channelCount);
  // Atomic because the callback may run on several threads at once. The counts start at zero.
  std::vector<std::atomic<int>> handedOver(header.height);
  decoder.ReadContentInParallel(eZQJPEGColorSpaceDefault, sniffer, [&](const dng_pixel_buffer& rows) {
    // Runs before the copy, so a test can throw from inside the callback, on whichever thread
    // delivers the rows.
    if (onRows) onRows(rows.Area());
    picture.Buffer().CopyArea(rows, rows.Area(), 0, rows.Planes());
    for (int32_t row = rows.Area().t; row < rows.Area().b; ++row) ++handedOver[row];
  });
  // Reached only when the read succeeds; an exception passes by these checks to the caller.
  for (uint32_t row = 0; row < header.height; ++row) EXPECT_EQ(handedOver[row], 1) << "line " << row;
  return picture;
}

TEST(JPEGDecoder, HandsOverEachRowOnceOnAnyNumberOfThreads) {
  // Tall enough for the ring of decoded rows to go round many times.
  for (const auto& kind : {kKinds[0], kKinds[3], kKinds[5], kKinds[6], kKinds[8], kKinds[10]}) {
    const Bytes stream = JudgeEncodeJPEG(test::MakeScene(150, 700), kind);
    const BytePicture whole = Decode(stream);
    for (const uint32_t threads : {1u, 2u, 5u}) {
      EXPECT_TRUE(DecodeInParallel(stream, threads) == whole) << "kind " << &kind - kKinds << ", " << threads;
    }
  }
  const Bytes stream = JudgeEncodeJPEG(test::MakeScene(333, 211));
  EXPECT_TRUE(DecodeInParallel(stream, 3, nullptr, {}, Decoder::Scale::kEighth) ==
              Decode(stream, 1, Decoder::Scale::kEighth));
}

// Covers three sources of failure: the stream, the sniffer and the callback. Each error must reach
// the caller with its own code, with one thread as with four.
TEST(JPEGDecoder, StopsEveryThreadWhenReadingInParallelFails) {
  class CancelLater final : public dng_abort_sniffer {
   public:
    void Sniff() override {
      // Twenty calls pass and the 21st throws, so the cancellation comes after work has begun. The
      // plain counter relies on calls that do not overlap.
      if (++fSniffs > 20) ThrowDngError(kErrorCancelled);
    }

   private:
    int fSniffs = 0;
  };
  const Bytes stream = JudgeEncodeJPEG(test::MakeScene(150, 700));
  const Bytes cut(stream.begin(), stream.begin() + stream.size() / 2);
  const auto failOnRow = [](int32_t top) {
    return [top](const dng_rect& rows) {
      // Throws only if a band starts exactly at this line; with other band heights nothing would
      // be raised and the test would fail.
      if (rows.t == top) ThrowDngError(kErrorAccessDenied);
    };
  };
  for (const uint32_t threads : {1u, 4u}) {
    EXPECT_RAISES(kErrorBadFormat, DecodeInParallel(cut, threads));
    // A new sniffer for each thread count, so that its count starts from zero.
    CancelLater sniffer;
    EXPECT_RAISES(kErrorCancelled, DecodeInParallel(stream, threads, &sniffer));
    // Multiples of the 16-line band: the first, one in the middle, and the last, as 43 * 16 = 688
    // leaves 12 of the 700 lines.
    for (const int32_t top : {0, 320, 688}) {
      EXPECT_RAISES(kErrorAccessDenied, DecodeInParallel(stream, threads, nullptr, failOnRow(top)));
    }
  }
}

TEST(JPEGDecoder, RefusesADamagedLaterScanWhenReadingInParallel) {
  // A progressive file's scans are all read before the first rows are handed over.
  Bytes stream = JudgeEncodeJPEG(test::MakeScene(40, 40), kKinds[8]);
  const auto scan = [&](size_t from) {
    constexpr uint8_t kStart[] = {0xFF, ZQJPEG::kMarkerSOS};
    // Gives the stream's size when no marker is left, which the assertion below catches before any
    // byte is indexed.
    return size_t(std::search(stream.begin() + from, stream.end(), std::begin(kStart), std::end(kStart)) -
                  stream.begin());
  };
  const size_t second = scan(scan(0) + 2);
  ASSERT_LT(second, stream.size());
  // The count follows the marker and the length, and two bytes for each component come after it,
  // then the first and last coefficient of the band. With one component, these are at offsets 7
  // and 8 from the marker.
  const size_t components = stream[second + 4];
  stream[second + 5 + 2 * components + 1] = 64;  // The last coefficient of the band, one past the block.
  for (const uint32_t threads : {1u, 3u}) EXPECT_RAISES(kErrorBadFormat, DecodeInParallel(stream, threads));
}

TEST(JPEGDecoder, RefusesEveryTruncation) {
  for (const auto& kind : {kKinds[3], kKinds[6], kKinds[8], kKinds[10]}) {
    const Bytes stream = JudgeEncodeJPEG(test::MakeScene(40, 40), kind);
    // The longest cut still loses at least one byte ahead of the two-byte end marker. The odd step
    // makes lengths alternate between even and odd, and so the decodes below between one thread
    // and two.
    for (size_t length = 0; length < stream.size() - 2; length += 7) {
      Bytes cut(stream.begin(), stream.begin() + length);
      EXPECT_NE(test::RaisedCode([&] { Decode(cut, 1 + length % 2); }), kErrorNone) << length;
      if (kind.progressive) continue;  // Fewer scans make a coarser picture, not a damaged one.
      // With an end marker the cut stream looks finished, so the decoder has to notice the lack of
      // data itself.
      cut.insert(cut.end(), {0xFF, ZQJPEG::kMarkerEOI});
      EXPECT_NE(test::RaisedCode([&] { Decode(cut); }), kErrorNone) << length;
    }
  }
}

TEST(JPEGDecoder, KeepsTheCallingConventionOfItsInterface) {
  struct Source {
    Bytes bytes = JudgeEncodeJPEG(test::MakeScene(16, 48));
    size_t position = 0;
    int bands = 0;
    int beginCalls = 0;
    int doneCalls = 0;
    BytePicture band{16, 16, 3};
  };
  const auto read = [](void* context, uint8_t* buffer, uint32_t size, uint32_t* delivered) {
    auto& source = *static_cast<Source*>(context);
    *delivered = uint32_t(std::min<size_t>(size, source.bytes.size() - source.position));
    std::copy_n(source.bytes.begin() + source.position, *delivered, buffer);
    source.position += *delivered;
    return true;
  };
  const auto acceptTwoBands = [](void* context, ZQJPEGRect, ZQJPEGImageContent* target) {
    auto& source = *static_cast<Source*>(context);
    *target = ZQJPEG::ContentOf(source.band.Buffer());
    // Refuses the third call only. Every band gets the same buffer, so each overwrites the one
    // before.
    return ++source.bands != 3;
  };
  const auto begin = [](void* context, uint16_t bandHeight, uint16_t) {
    ++static_cast<Source*>(context)->beginCalls;
    return bandHeight > 0;
  };
  const auto done = [](void* context) { ++static_cast<Source*>(context)->doneCalls; };

  InitZQJPEGOnce();
  for (const uint8_t cached : {0, 1}) {
    Source source;
    // Five bytes after the picture, to show below that the decoder accounts for what it read but
    // did not use.
    source.bytes.insert(source.bytes.end(), 5, 0);
    const ZQJPEGReader reader = {.context = &source, .read = read};
    const ZQJPEGDecodeOptions options = {.cachedReading = cached};
    const ZQJPEGTiledContentWriter writer = {
        .context = &source, .begin = begin, .setTileArea = acceptTwoBands, .done = done};
    ZQJPEGDecoder* decoder = nullptr;
    ASSERT_EQ(ZQJPEGDecoderCreate(&reader, &options, &decoder), 0);
    EXPECT_EQ(ZQJPEGDecoderReadHeader(decoder, nullptr), eZQJPEGErrorInvalidArgument);
    EXPECT_EQ(ZQJPEGDecoderSetOutColorSpace(decoder, eZQJPEGColorSpaceCMYK), eZQJPEGErrorInvalidArgument);
    // Reading needs a scheduler, which is set only by the local control below.
    EXPECT_EQ(ZQJPEGDecoderReadTiledContent(decoder, &writer), eZQJPEGErrorInvalidTaskScheduler);

    const ZQJPEGDecoderLocalControl control = {.threadCount = 1, .scheduler = ZQJPEG::EngineScheduler(false)};
    ZQJPEGDecoderSetLocalControl(decoder, &control);
    // The 48 lines make three bands. Two are accepted and the third is refused, so done has been
    // called twice.
    EXPECT_EQ(ZQJPEGDecoderReadTiledContent(decoder, &writer), eZQJPEGErrorCallbackFailed);
    EXPECT_EQ(source.doneCalls, 2);
    // The next read resumes at the refused band, which brings the totals to two begins, four bands
    // asked for and three done.
    EXPECT_EQ(ZQJPEGDecoderReadTiledContent(decoder, &writer), 0);
    // With every line delivered, a further read has no band and calls no callback.
    EXPECT_EQ(ZQJPEGDecoderReadTiledContent(decoder, &writer), 0);
    EXPECT_EQ(std::tuple(source.beginCalls, source.bands, source.doneCalls), std::tuple(2, 4, 3));
    uint32_t unused = 0;
    ZQJPEGGetUnusedCacheBytesCount(decoder, &unused);
    // What the reader still holds plus what the decoder took in vain must be the five bytes added,
    // with cached reading or without.
    EXPECT_EQ(source.bytes.size() - source.position + unused, 5u);
    ZQJPEGDecoderRelease(decoder);
  }

  // A picture one line high is one band of that line.
  Source line{.bytes = JudgeEncodeJPEG(test::MakeScene(16, 1))};
  const ZQJPEGReader reader = {.context = &line, .read = read};
  const ZQJPEGTiledContentWriter writer = {
      .context = &line, .begin = begin, .setTileArea = acceptTwoBands, .done = done};
  const ZQJPEGDecodeOptions options = {};
  ZQJPEGDecoder* decoder = nullptr;
  ASSERT_EQ(ZQJPEGDecoderCreate(&reader, &options, &decoder), 0);
  const ZQJPEGDecoderLocalControl control = {.threadCount = 1, .scheduler = ZQJPEG::EngineScheduler(false)};
  ZQJPEGDecoderSetLocalControl(decoder, &control);
  EXPECT_EQ(ZQJPEGDecoderReadTiledContent(decoder, &writer), 0);
  ZQJPEGDecoderRelease(decoder);
  EXPECT_EQ(std::tuple(line.beginCalls, line.bands, line.doneCalls), std::tuple(1, 1, 1));
  EXPECT_EQ(line.band.At(5, 0, 1), Decode(line.bytes).At(5, 0, 1));
}

TEST(JPEGDecoder, ScalarAndVectorTransformsAgreeEvenWhereSumsWrap) {
  using namespace ZQJPEG::Impl;
  std::minstd_rand random;
  for (int round = 0; round < 2000; ++round) {
    const uint32_t count = 1 + random() % 64;
    // Large coefficients make the sums wrap: 32767 times a quantizer of 20 is 655,340, far beyond
    // 16 bits. Odd rounds stay between -20 and 19.
    const int32_t range = round % 2 ? 20 : 32767;
    ZQJPEG::QuantValues values;
    for (uint16_t& value : values) value = uint16_t(1 + random() % 20);
    Block block{}, scalar, vector;
    // Fills only the first count places in zigzag order, which is what the count passed to both
    // transforms promises; the rest stay zero.
    for (uint32_t k = 0; k < count; ++k) block[ZQJPEG::kZigzag[k]] = int16_t(int32_t(random() % (2 * range)) - range);
    IDCTScalar(scalar.data(), block, 8, DecoderQuantTable(values), count);
    IDCTVector(vector.data(), block, 8, DecoderQuantTable(values), count);
    ASSERT_TRUE(scalar == vector) << count;
  }
}

TEST(JPEGDecoder, AgreesWithTheJudgeOnTheSamples) {
  SKIP_WITHOUT_SAMPLES();
  for (const char* folder : {"jpeg", "photos"}) {
    for (const auto& path : test::SamplesIn(folder)) {
      const Bytes stream = test::ReadFile(path);
      const auto expected = test::JudgeDecodeJPEG(stream);
      try {
        const BytePicture picture = Decode(stream, 4);
        // A file that only the judge refuses is no failure; decoding it without an exception is
        // enough.
        if (expected) {
          EXPECT_GT(PSNR(picture, *expected), 42) << path;
        }
      } catch (const ZQJPEG::Exception& error) {
        const bool isArithmetic = path.string().find("ari") != std::string::npos;
        // An error is accepted if the judge refuses the file too, or if its path marks it as
        // arithmetic-coded and the error is that this is unsupported.
        EXPECT_TRUE(!expected || (isArithmetic && error.CodecError() == eZQJPEGErrorUnsupported)) << path;
      }
    }
  }
}

}  // namespace
