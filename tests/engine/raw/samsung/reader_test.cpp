#include "raw/samsung/reader.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "../raw_judge.h"
#include "../reading.h"
#include "foundation/host/engine_host.h"
#include "foundation/image/image.h"
#include "foundation/math/matrix.h"
#include "foundation/streams/stream.h"
#include "negative/tiff/engine_shared.h"
#include "raw/camera_data/camera_codes.h"
#include "raw/samsung/decoders.h"
#include "support/images.h"
#include "support/raises.h"
#include "support/sensor_mosaics.h"
#include "support/srw_files.h"

namespace {

using Decoder = std::function<void(zv_host&, std::span<const uint8_t>, dng_image&)>;

/// Decodes `bytes` into an image of the mosaic's size.
std::vector<uint16_t> Decoded(const test::Mosaic& m, const test::Bytes& bytes, const Decoder& decode) {
  zv_host host;
  auto image = host.Make_dng_image(dng_rect(0, 0, int32_t(m.fHeight), int32_t(m.fWidth)), 1, PixelType::kUint16);
  decode(host, bytes, *image);
  const test::Pixels pixels(*image);
  std::vector<uint16_t> samples;
  for (uint32_t r = 0; r < m.fHeight; ++r) {
    for (uint32_t c = 0; c < m.fWidth; ++c) samples.push_back(uint16_t(pixels.Level16(int32_t(r), int32_t(c))));
  }
  return samples;
}

Decoder RowOffsets(const std::vector<uint32_t>& offsets) {
  return [offsets](zv_host& host, std::span<const uint8_t> strip, dng_image& image) {
    DecodeSamsungRowOffsets(host, strip, offsets, image);
  };
}

void Motion(zv_host& host, std::span<const uint8_t> strip, dng_image& image) {
  DecodeSamsungMotion(host, strip, image);
}

TEST(SamsungDecoders, DecodeWhatTheirEncodersWrite) {
  // Widths that leave part of a block or a pair; a scene with large steps, so that long codes occur.
  for (const uint32_t width : {5u, 37u, 70u}) {
    SCOPED_TRACE(width);
    const test::Mosaic m12 = test::SceneMosaic(width, 8, 4095, width);
    EXPECT_EQ(Decoded(m12, test::EncodeSamsungPacked12(m12),
                      [](zv_host& host, std::span<const uint8_t> strip, dng_image& image) {
                        ReadSamsungPacked12(host, strip, image);
                      }),
              m12.fSamples);
    EXPECT_EQ(Decoded(m12, test::EncodeSamsungNXF1(m12),
                      [](zv_host& host, std::span<const uint8_t> strip, dng_image& image) {
                        DecodeSamsungNXF1(host, strip, image);
                      }),
              m12.fSamples);
    std::vector<uint32_t> offsets;
    const test::Bytes rows = test::EncodeSamsungRowOffsets(m12, offsets);
    EXPECT_EQ(Decoded(m12, rows, RowOffsets(offsets)), m12.fSamples);
    EXPECT_EQ(Decoded(m12, test::EncodeSamsungMotion(m12, 12), Motion), m12.fSamples);
    const test::Mosaic m14 = test::SceneMosaic(width, 8, 16383, width);
    EXPECT_EQ(Decoded(m14, test::EncodeSamsungMotion(m14, 14), Motion), m14.fSamples);
  }
  // The motion coding's options and magnitudes, which make the samples coarser; LibRaw reads each alike.
  const test::MotionCoding codings[] = {
      {.fOptions = 1}, {.fOptions = 2}, {.fOptions = 4}, {.fMagnitudes = true}, {.fOptions = 3, .fMagnitudes = true}};
  const test::Mosaic m = test::SceneMosaic(640, 480, 16383);
  for (const test::MotionCoding& coding : codings) {
    SCOPED_TRACE(coding.fOptions);
    test::Mosaic decoded;
    const test::Bytes bytes = test::EncodeSamsungMotion(m, 14, coding, &decoded);
    EXPECT_EQ(Decoded(m, bytes, Motion), decoded.fSamples);
    EXPECT_EQ(decoded.fSamples == m.fSamples, !coding.fMagnitudes);
    const test::SrwOptions options{.fModel = "NX1", .fCompression = 32773, .fBits = 14};
    EXPECT_TRUE(test::LibRawSamples(test::MakeSRW(640, 480, bytes, options)).fSamples == decoded.fSamples);
  }
  // A packed row of width 5 takes 8 bytes.
  EXPECT_EQ(test::EncodeSamsungPacked12(test::SceneMosaic(5, 1, 4095)).size(), 8u);
}

/// Each decoder at widths of part blocks, pairs or plane blocks and at odd heights, beside LibRaw where it reads them:
/// it lays out a packed row of odd width otherwise, reads the prefix codes only at the sensors' sizes, rows of
/// offsets of odd width otherwise, and motion-coded rows only of whole blocks of 16 columns.
TEST(SamsungDecoders, DecodeSizesOfPartBlocksAndOddHeightsBesideLibRaw) {
  struct Case {
    const char* fModel;
    uint32_t fCompression;
    uint32_t fBits;
    uint32_t fWidth;
    uint32_t fHeight;
    bool fLibRawReads;
  };
  // LibRaw reads no picture of fewer than 22 rows or columns.
  const Case cases[] = {
      {"NX20", 1, 12, 70, 24, true},          {"NX20", 1, 12, 64, 23, true},
      {"NX20", 1, 12, 37, 23, false},         {"NX20", 1, 12, 4001, 24, false},
      {"NX3000", 32772, 12, 37, 23, false},   {"NX3000", 32772, 12, 70, 24, false},
      {"NX3000", 32772, 12, 4001, 25, false}, {"NX300", 32770, 12, 70, 24, true},
      {"NX300", 32770, 12, 64, 23, true},     {"NX300", 32770, 12, 4000, 25, true},
      {"NX300", 32770, 12, 37, 24, false},    {"NX300", 32770, 12, 4001, 23, false},
      {"NX1", 32773, 12, 80, 24, true},       {"NX1", 32773, 12, 64, 23, true},
      {"NX1", 32773, 14, 4000, 25, true},     {"NX1", 32773, 14, 37, 23, false},
      {"NX1", 32773, 12, 70, 24, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.fModel << ", compression " << c.fCompression << ", " << c.fWidth << " x "
                                    << c.fHeight);
    const test::Mosaic m = test::StepMosaic(c.fWidth, c.fHeight, (1u << c.fBits) - 1);
    test::SrwOptions options{.fModel = c.fModel, .fCompression = c.fCompression, .fBits = c.fBits};
    test::Bytes data;
    Decoder decode = Motion;
    if (c.fCompression == 1) {
      data = test::EncodeSamsungPacked12(m);
      decode = [](zv_host& host, std::span<const uint8_t> strip, dng_image& image) {
        ReadSamsungPacked12(host, strip, image);
      };
    } else if (c.fCompression == 32772) {
      data = test::EncodeSamsungNXF1(m);
      decode = [](zv_host& host, std::span<const uint8_t> strip, dng_image& image) {
        DecodeSamsungNXF1(host, strip, image);
      };
    } else if (c.fCompression == 32770) {
      data = test::EncodeSamsungRowOffsets(m, options.fRowOffsets);
      decode = RowOffsets(options.fRowOffsets);
    } else {
      data = test::EncodeSamsungMotion(m, c.fBits);
    }
    std::vector<uint16_t> decoded;
    try {
      decoded = Decoded(m, data, decode);
    } catch (const dng_exception& error) {
      ADD_FAILURE() << error.what();
    }
    EXPECT_TRUE(decoded == m.fSamples);
    const test::JudgedRaw judged = test::LibRawSamples(test::MakeSRW(c.fWidth, c.fHeight, data, options));
    EXPECT_EQ(judged.fSamples == m.fSamples, c.fLibRawReads);
  }
}

TEST(SamsungDecoders, RefuseBadStreams) {
  const test::Mosaic m = test::SceneMosaic(40, 6, 4095);
  std::vector<uint32_t> offsets;
  const test::Bytes rows = test::EncodeSamsungRowOffsets(m, offsets);
  const auto raises = [&](test::Bytes bytes, const Decoder& decode) {
    return test::RaisedCode([&] { Decoded(m, bytes, decode); });
  };
  test::Bytes version = rows;
  version[2] = 0x32;  // 22066
  EXPECT_EQ(raises(version, RowOffsets(offsets)), kErrorBadFormat);
  // A row that begins well before the end of the one above.
  std::vector<uint32_t> early = offsets;
  early[3] = offsets[1];
  EXPECT_EQ(raises(rows, RowOffsets(early)), kErrorBadFormat);
  // Too few row offsets, and a strip cut short.
  EXPECT_EQ(raises(rows, RowOffsets({offsets.begin(), offsets.begin() + 5})), kErrorProgram);
  EXPECT_EQ(raises(test::Bytes(rows.begin(), rows.end() - 40), RowOffsets(offsets)), kErrorBadFormat);

  const test::Bytes motion = test::EncodeSamsungMotion(m, 12);
  EXPECT_EQ(raises(test::Bytes(motion.begin(), motion.end() - 32), Motion), kErrorBadFormat);
}

/// The words of the exception that the action raises, after its code, or nothing.
template <class Action>
std::string RaisedWords(Action&& action) {
  try {
    action();
  } catch (const dng_exception& error) {
    return error.what();
  }
  return {};
}

TEST(SamsungDecoders, SayWhatIsDamagedInWords) {
  const test::Mosaic m = test::SceneMosaic(40, 6, 4095);
  std::vector<uint32_t> offsets;
  const test::Bytes rows = test::EncodeSamsungRowOffsets(m, offsets);
  // The header's first word, little-endian: the version's two bytes on top, then a nibble and the depth's.
  test::Bytes deeper = rows;
  deeper[1] = uint8_t((deeper[1] & 0xF0) | 14);
  test::Bytes taller = rows;
  taller[5] = 8;  // the height's low byte
  test::Bytes top = test::EncodeSamsungMotion(m, 12);
  top[16 + 3] = uint8_t(top[16 + 3] & ~0x08);  // the first block's vector, 7, becomes 5
  const struct {
    const char* fName;
    test::Bytes fBytes;
    Decoder fDecode;
    const char* fWords;
  } cases[] = {
      {"a header of 14 bits", deeper, RowOffsets(offsets),
       "The raw data's header gives another sample depth than the 12 bits of their coding"},
      {"a header of another size", taller, RowOffsets(offsets),
       "The raw data's header gives another size than their directory"},
      {"motion from above the first row", top, Motion,
       "A block of the raw data's first two rows predicts from rows above the picture"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(RaisedWords([&] { Decoded(m, c.fBytes, c.fDecode); }), std::string("100006 ") + c.fWords) << c.fName;
  }
}

TEST(SamsungDecoders, RefuseMotionThatLeavesTheRowOrStartsAboveTheTop) {
  const test::Mosaic m = test::SceneMosaic(40, 6, 4095);
  // The first block of the first row: after the 2-bit magnitude code and the vector's flag bit come the vector's
  // three bits, at the top of the row's first word; 7 becomes 5.
  test::Bytes top = test::EncodeSamsungMotion(m, 12);
  top[16 + 3] = uint8_t(top[16 + 3] & ~0x08);
  EXPECT_EQ(test::RaisedCode([&] { Decoded(m, top, Motion); }), kErrorBadFormat);
  // From the third row on every vector that stays in the row decodes; those of offset -4, -2 and -1 at the row's
  // start point left of it.
  for (uint32_t vector = 0; vector < 7; ++vector) {
    SCOPED_TRACE(vector);
    const test::Bytes bytes = test::EncodeSamsungMotion(m, 12, {.fFirstVector = vector});
    if (vector < 3) {
      EXPECT_EQ(test::RaisedCode([&] { Decoded(m, bytes, Motion); }), kErrorBadFormat);
    } else {
      EXPECT_EQ(Decoded(m, bytes, Motion), m.fSamples);
    }
  }
}

struct Model {
  const char* fModel;
  uint32_t fWidth;
  uint32_t fHeight;
  uint32_t fCompression;
  uint32_t fBits;
};

test::Bytes Encode(const Model& c, const test::Mosaic& m, test::SrwOptions& options) {
  if (c.fCompression == 32770) return test::EncodeSamsungRowOffsets(m, options.fRowOffsets);
  if (c.fCompression == 32772) return test::EncodeSamsungNXF1(m);
  if (c.fCompression == 1) return test::EncodeSamsungPacked12(m);
  if (c.fCompression == 32769) {
    // Plain 16-bit words, in the file's little-endian order.
    test::Bytes bytes;
    for (const uint16_t sample : m.fSamples) bytes.insert(bytes.end(), {uint8_t(sample), uint8_t(sample >> 8)});
    return bytes;
  }
  return test::EncodeSamsungMotion(m, c.fBits);
}

test::RawRead ReadModel(const Model& c, test::SrwOptions options) {
  const test::Mosaic flat{c.fWidth, c.fHeight, std::vector<uint16_t>(size_t{c.fWidth} * c.fHeight, 100)};
  options.fModel = c.fModel;
  options.fCompression = c.fCompression;
  options.fBits = c.fBits;
  if (options.fSensorCrop == std::array<uint32_t, 4>{}) options.fSensorCrop = {100, 100, 5000, 3600};
  const test::Bytes data = Encode(c, flat, options);
  return test::ReadRaw(test::MakeSRW(c.fWidth, c.fHeight, data, options), ReadSamsung, [](zv_info&) {});
}

constexpr Model kNX300 = {"NX300", 5536, 3696, 32770, 12};    // row offsets
constexpr Model kNX3000 = {"NX3000", 5600, 3700, 32772, 12};  // prefix codes
constexpr Model kNX20 = {"NX20", 5600, 3680, 1, 12};          // packed
constexpr Model kNX1 = {"NX1", 6480, 4320, 32773, 14};        // motion
constexpr Model kWB2000 = {"WB2000", 3728, 2790, 32769, 12};  // 16-bit words

TEST(ReadSamsung, ReadsEachCodingOfItsModelsAsLibRawDoes) {
  for (const Model& c : {kNX300, kNX3000, kNX20, kNX1}) {
    SCOPED_TRACE(c.fModel);
    const test::Mosaic m = test::StepMosaic(c.fWidth, c.fHeight, (1u << c.fBits) - 1);
    test::SrwOptions options{.fModel = c.fModel, .fCompression = c.fCompression, .fBits = c.fBits};
    options.fSensorCrop = {100, 100, 5000, 3600};
    const test::Bytes file = test::MakeSRW(c.fWidth, c.fHeight, Encode(c, m, options), options);
    const auto read = test::ReadRaw(file, ReadSamsung, [](zv_info&) {});
    ASSERT_TRUE(read.fNegative);
    EXPECT_TRUE(read.fSamples == m.fSamples);
    const test::JudgedRaw judged = test::LibRawSamples(file);
    ASSERT_EQ(judged.fWidth, c.fWidth);
    EXPECT_TRUE(judged.fSamples == m.fSamples);
  }
}

TEST(ReadSamsung, CropsLevelsAndExposureFollowTheModel) {
  // A wide picture of the NX300 gets a centred user crop in the fixed crop.
  auto read = ReadModel(kNX300, {.fPixelSize = {5472, 3080}});
  ASSERT_TRUE(read.fNegative);
  EXPECT_EQ(read.fNegative->DefaultCropArea(), dng_rect(28, 52, 28 + 3648, 52 + 5472));
  EXPECT_EQ(read.fNegative->WhiteLevel(), 4095u);
  // With range expansion at ISO 6400 it gains the model's own stop, and no further one.
  const double base = read.fNegative->BaselineExposure();
  read = ReadModel(kNX300, {.fISO = 6400, .fRangeExpansion = true});
  EXPECT_NEAR(read.fNegative->BaselineExposure() - base, 0.87, 0.01);
  EXPECT_EQ(read.fNegative->ShadowScale(), 1);

  // The NX20 with range expansion at ISO 1600 (800 halved): one stop, half the shadow scale, white 3750.
  read = ReadModel(kNX20, {.fISO = 1600, .fRangeExpansion = true});
  ASSERT_TRUE(read.fNegative);
  EXPECT_EQ(read.fNegative->ShadowScale(), 0.5);
  EXPECT_EQ(read.fNegative->WhiteLevel(), 3750u);
  EXPECT_EQ(read.fNegative->DefaultCropArea(), dng_rect(15, 35, 15 + 3648, 35 + 5472));

  // The NX1's 14-bit data at ISO 51200: blacks of 1024 and white 16100.
  read = ReadModel(kNX1, {.fISO = 51200, .fPixelSize = {6480, 4320}, .fSensorCrop = {0, 0, 6480, 4320}});
  ASSERT_TRUE(read.fNegative);
  EXPECT_EQ(read.fNegative->WhiteLevel(), 16100u);

  // The WB2000's crop is centred in the sensor rectangle; from ISO 1600 on, the rectangle is centred in the smaller
  // active area first. A rectangle too short for the picture's crop is the crop itself.
  struct SensorCase {
    uint32_t iso;
    std::array<uint32_t, 2> pixelSize;
    std::array<uint32_t, 4> sensor;
    dng_rect crop;
  };
  for (const SensorCase& c : {
           SensorCase{200, {3648, 2432}, {10, 12, 3658, 2744}, dng_rect(162, 10, 162 + 2432, 10 + 3648)},
           SensorCase{1600, {3648, 2432}, {10, 12, 3658, 2744}, dng_rect(167, 28, 167 + 2432, 28 + 3648)},
           SensorCase{200, {2736, 2736}, {10, 12, 3658, 2744}, dng_rect(12, 10, 12 + 2732, 10 + 3648)},
           SensorCase{200, {3648, 2432}, {10, 12, 3658, 2412}, dng_rect(12, 10, 2412, 10 + 3648)},
       }) {
    read = ReadModel(kWB2000, {.fISO = c.iso, .fPixelSize = c.pixelSize, .fSensorCrop = c.sensor});
    ASSERT_TRUE(read.fNegative) << c.iso;
    EXPECT_EQ(read.fNegative->DefaultCropArea(), c.crop) << c.iso << " " << c.sensor[3];
  }

  // A sensor rectangle outside the active area, or past the raw data, makes a file of the camera's damaged.
  EXPECT_RAISES(kErrorBadFormat, ReadModel(kNX20, {.fSensorCrop = {10, 10, 5000, 3600}}));
  EXPECT_RAISES(kErrorBadFormat, ReadModel(kNX20, {.fSensorCrop = {100, 100, 5601, 3600}}));
  // The NX1's fixed active area needs the whole of its sensor's raw size.
  EXPECT_EQ(test::RaisedCode([] { ReadModel({"NX1", 6000, 4000, 32773, 14}, {}); }), kErrorBadFormat);
}

TEST(ReadSamsung, TheMakerNoteGivesTheBalanceAndTheSensorRectangle) {
  test::SrwOptions options{.fModel = "NX20", .fCompression = 1, .fSensorCrop = {100, 120, 5000, 3600}};
  options.fBlacks = {0, 48, 48, 0};  // the low eight bits of each
  const test::Bytes file =
      test::MakeSRW(kNX20.fWidth, kNX20.fHeight, test::EncodeSamsungPacked12(test::StepMosaic(5600, 3680, 9)), options);
  zv_samsung_values samsung;
  dng_vector neutral;
  test::ReadRaw(file, ReadSamsung, [&](zv_info& info) {
    samsung = test::SharedOf(info).fSamsung;
    neutral = test::SharedOf(info).fAsShotNeutral;
  });
  EXPECT_EQ(samsung.fSensorCrop.fLeft, 100);
  EXPECT_EQ(samsung.fSensorCrop.fTop, 120);
  EXPECT_EQ(samsung.fSensorCrop.fRight, 5000);
  EXPECT_EQ(samsung.fSensorCrop.fBottom, 3600);
  EXPECT_EQ(samsung.fBlackLevels[1], 48u);
  // Levels of 4000, 2048, 2048 and 3000 less the blacks: the neutral is green over each.
  ASSERT_EQ(neutral.Count(), 3u);
  EXPECT_DOUBLE_EQ(neutral[0], 2000.0 / 4000);
  EXPECT_DOUBLE_EQ(neutral[2], 2000.0 / 3000);
}

/// Counts the negatives' metadata and the images that a reader makes.
class CountingHost final : public zv_host {
 public:
  std::unique_ptr<dng_exif> Make_dng_exif() override {
    ++fMade;
    return zv_host::Make_dng_exif();
  }
  std::unique_ptr<dng_image> Make_dng_image(const dng_rect& bounds, uint32_t planes, PixelType type) override {
    ++fMade;
    return zv_host::Make_dng_image(bounds, planes, type);
  }
  uint32_t fMade = 0;
};

/// Data of a depth, or a coding, that no decoder of the body takes are declined before anything is made for them,
/// whether the pixels are wanted or not.
TEST(ReadSamsung, DeclinesDataThatItsDecodersDoNotTakeBeforeMakingAnything) {
  const test::Bytes data(size_t{64} * 32 * 2, 0x11);
  for (const test::SrwOptions& options : {test::SrwOptions{.fModel = "NX300", .fBits = 10},
                                          test::SrwOptions{.fModel = "NX3000", .fCompression = 40000}}) {
    for (const bool pixels : {true, false}) {
      SCOPED_TRACE(options.fModel + (pixels ? " pixels" : " description"));
      CountingHost host;
      host.SetNeedsImage(pixels);
      const auto read =
          test::ReadRaw(test::MakeSRW(64, 32, data, options), ReadSamsung, [&](zv_info&) { host.fMade = 0; }, &host);
      EXPECT_FALSE(read.fNegative);
      EXPECT_EQ(host.fMade, 0u);
    }
  }
}

/// The NX mini's, NX3000's and NX3300's decoder reads their own coding only: the codings of Samsung's other cameras
/// are refused by their number, before anything is made for them.
TEST(ReadSamsung, RefusesTheCodingsOfOtherBodiesThatTheNXF1DecoderDoesNotTake) {
  const test::Bytes data(size_t{64} * 32 * 2, 0x11);
  for (const uint32_t compression : {1u, 32769u, 32770u}) {
    for (const char* model : {"NX mini", "NX3000", "NX3300"}) {
      SCOPED_TRACE(std::string(model) + ", compression " + std::to_string(compression));
      CountingHost host;
      try {
        test::ReadRaw(
            test::MakeSRW(64, 32, data, {.fModel = model, .fCompression = compression}), ReadSamsung,
            [&](zv_info&) { host.fMade = 0; }, &host);
        ADD_FAILURE() << "not refused";
      } catch (const dng_exception& error) {
        EXPECT_EQ(error.ErrorCode(), kErrorUnsupportedRawFormat);
        EXPECT_THAT(error.what(), ::testing::HasSubstr("compression " + std::to_string(compression) + " is not read"));
      }
      EXPECT_EQ(host.fMade, 0u);
    }
  }
}

TEST(ReadSamsung, RefusesRowOffsetsThatTheFileDoesNotHold) {
  test::SrwOptions options;
  const test::Mosaic m = test::StepMosaic(kNX300.fWidth, kNX300.fHeight, 100);
  options.fModel = kNX300.fModel;
  options.fSensorCrop = {100, 100, 5000, 3600};
  const test::Bytes data = test::EncodeSamsungRowOffsets(m, options.fRowOffsets);
  const test::Bytes file = test::MakeSRW(kNX300.fWidth, kNX300.fHeight, data, options);
  const auto with = [&](uint64_t offset, uint32_t count) {
    return test::RaisedCode([&] {
      test::ReadRaw(file, ReadSamsung, [&](zv_info& info) {
        test::SharedOf(info).fSamsung.fPrivateOffset = offset;
        test::SharedOf(info).fSamsung.fPrivateCount = count;
      });
    });
  };
  EXPECT_EQ(with(0, 4 * kNX300.fHeight), kErrorBadFormat);
  EXPECT_EQ(RaisedWords([&] {
              test::ReadRaw(file, ReadSamsung, [](zv_info& info) { test::SharedOf(info).fSamsung.fPrivateOffset = 0; });
            }),
            "100006 The raw data's directory has lost the table of where each row begins");
  EXPECT_EQ(with(100, 4 * kNX300.fHeight - 4), kErrorBadFormat);
  EXPECT_EQ(with(file.size() - 8, 0x40000000), kErrorBadFormat);
}

}  // namespace
