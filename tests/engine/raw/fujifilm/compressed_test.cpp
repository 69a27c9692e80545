/*
 * Checks the decoder of Fujifilm's compressed frames by a round trip: known samples are coded by
 * the test encoder, decoded into an image of one 16-bit plane and compared with what went in.
 * LibRaw reads some of the same frames as a second opinion. A decode can end in three ways, which
 * the tests keep apart: success, false for a frame of another size, and a raised kErrorBadFormat
 * for damaged data.
 */
#include "raw/fujifilm/compressed.h"

#include <gtest/gtest.h>

#include "../raw_judge.h"
#include "foundation/host/engine_host.h"
#include "foundation/image/image.h"
#include "foundation/streams/stream.h"
#include "raw/file_info.h"
#include "support/canon_files.h"
#include "support/fuji_compressed.h"
#include "support/images.h"
#include "support/raf_files.h"
#include "support/raises.h"

namespace {

struct Decoded {
  // What Decode returned. False is no error: it leaves the frame to the caller.
  bool fDecoded = false;
  // Row by row, in the order of the coded frame's samples, so that the two compare directly.
  std::vector<uint16_t> fSamples;
};

// The size is given as rows, then columns, and 0 threads keeps the host's own count. The samples
// are read back even where Decode returns false, so fDecoded must be checked before they mean
// anything. What Decode raises passes through to the caller.
Decoded DecodeFrame(const std::vector<uint8_t>& data, dng_point size, uint32_t threads = 0) {
  zv_host host;
  if (threads != 0) host.SetThreadCount(threads);
  auto image = host.Make_dng_image(dng_rect::OfSize(size.v, size.h), 1, PixelType::kUint16);
  Decoded decoded{FujiTMCDecoder::Decode(host, data, *image), {}};
  const test::Pixels pixels(*image);
  for (int32_t row = 0; row < size.v; ++row) {
    for (int32_t col = 0; col < size.h; ++col) decoded.fSamples.push_back(uint16_t(pixels.Level16(row, col)));
  }
  return decoded;
}

// The samples serve as both the input and the expected result, so a test that changes some must do
// so before it codes the frame.
test::FujiCompressedFrame Frame(uint32_t width, uint32_t height, uint32_t bits, bool xtrans) {
  return {.fWidth = width,
          .fHeight = height,
          .fBits = bits,
          .fXTrans = xtrans,
          .fSamples = test::MosaicSamples(width, height, bits)};
}

TEST(FujiCompressed, DecodesWhatWasCodedForEachSensorAndDepth) {
  // Two blocks and a last one of 48 columns, which is clipped to the width.
  for (const bool xtrans : {false, true}) {
    for (const uint32_t bits : {12u, 14u}) {
      SCOPED_TRACE(testing::Message() << (xtrans ? "X-Trans " : "Bayer ") << bits);
      auto frame = Frame(2 * 768 + 48, 36, bits, xtrans);
      // Steps as large as the depth allows, so that the long codes are written too.
      frame.fSamples[5] = uint16_t((1u << bits) - 1);
      // Two neighbours in the first row now differ by the whole range: 4095 at 12 bits, 16383 at
      // 14.
      frame.fSamples[6] = 0;
      const auto decoded = DecodeFrame(test::EncodeFujiCompressed(frame), dng_point(36, 2 * 768 + 48));
      ASSERT_TRUE(decoded.fDecoded);
      EXPECT_TRUE(decoded.fSamples == frame.fSamples);
    }
  }
}

TEST(FujiCompressed, DecodesFramesOfPartBlocksAndOddLineGroupsAsLibRawDoes) {
  // The coding holds any width of whole 24 columns, its last block narrower than 768, and any whole line groups.
  struct Case {
    // 792 is 768 + 24, which leaves a last block of the least width, while 768 * 3 leaves no part
    // block.
    uint32_t width;
    // Multiples of six rows: 30 makes five line groups, an odd number, and 24 makes four.
    uint32_t height;
    uint32_t bits;
    bool xtrans;
  };
  // LibRaw reads no frame of fewer than 22 rows.
  const Case cases[] = {{792, 24, 14, true},   {792, 30, 12, false}, {1176, 42, 12, true},
                        {1560, 54, 14, false}, {2328, 66, 14, true}, {768 * 3, 30, 12, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.width << " x " << c.height << (c.xtrans ? " X-Trans " : " Bayer ") << c.bits);
    const auto frame = Frame(c.width, c.height, c.bits, c.xtrans);
    const auto decoded = DecodeFrame(test::EncodeFujiCompressed(frame), dng_point(int32_t(c.height), int32_t(c.width)));
    ASSERT_TRUE(decoded.fDecoded);
    EXPECT_TRUE(decoded.fSamples == frame.fSamples);
    // LibRaw reads the same data in the file of a body of that sensor.
    const test::RafPicture picture = {.fModel = c.xtrans ? "X-T2" : "GFX 50S",
                                      .fWidth = c.width,
                                      .fHeight = c.height,
                                      .fSamples = frame.fSamples,
                                      .fStorage = test::RafStorage::kCompressed,
                                      .fFormat = 2,
                                      .fBayer = !c.xtrans,
                                      .fDirectory = true,
                                      .fBits = c.bits};
    const test::JudgedRaw judged = test::LibRawSamples(test::WriteRAF(picture));
    // Vectors of unequal length are unequal, so with the width checked here a wrong height fails
    // the comparison below.
    EXPECT_EQ(judged.fWidth, c.width);
    EXPECT_TRUE(judged.fSamples == frame.fSamples);
  }
}

TEST(FujiCompressed, GivesTheSameSamplesOnAnyNumberOfThreads) {
  // Four blocks, which three threads cannot share evenly.
  const auto frame = Frame(4 * 768, 12, 14, true);
  const auto data = test::EncodeFujiCompressed(frame);
  for (const uint32_t threads : {1u, 3u}) {
    EXPECT_TRUE(DecodeFrame(data, dng_point(12, 4 * 768), threads).fSamples == frame.fSamples) << threads;
  }
}

TEST(FujiCompressed, LeavesAFrameOfAnotherSizeToTheReader) {
  const auto data = test::EncodeFujiCompressed(Frame(768, 12, 14, true));
  // The data hold 12 rows and the image 18. Both are whole line groups, so only the disagreement
  // in size is tested.
  EXPECT_FALSE(DecodeFrame(data, dng_point(18, 768)).fDecoded);
}

TEST(FujiCompressed, RefusesBadHeadersAndBlocks) {
  // One block of two line groups, the counts that the cases below contradict.
  const auto good = test::EncodeFujiCompressed(Frame(768, 12, 14, false));
  struct Case {
    const char* what;
    size_t at;
    uint8_t value;
  };
  const Case cases[] = {
      {"signature", 0, 'X'},
      {"version", 2, 2},
      {"sensor type", 3, 1},
      {"depth", 4, 16},
      {"raw width not a multiple of 24", 10, 0x01},
      {"blocks other than the rounded width's", 13, 2},
      {"line groups other than the height's", 15, 3},
      {"a block longer than the table says", 19, uint8_t(good[19] + 16)},
      {"a block shorter than the table says", 19, uint8_t(good[19] - 16)},
  };
  for (const Case& c : cases) {
    // A fresh copy for each case, so that one wrong byte alone must cause the refusal.
    auto data = good;
    data[c.at] = c.value;
    const auto code = test::RaisedCode([&] { DecodeFrame(data, dng_point(12, 768)); });
    EXPECT_EQ(code, kErrorBadFormat) << c.what;
  }
  // Cut short.
  auto cut = good;
  // The header at the front stays as it was; only the coded data at the end are missing.
  cut.resize(cut.size() - 40);
  EXPECT_RAISES(kErrorBadFormat, DecodeFrame(cut, dng_point(12, 768)));
}

}  // namespace
