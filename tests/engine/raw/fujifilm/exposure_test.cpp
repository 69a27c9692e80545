#include "raw/fujifilm/exposure.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <optional>
#include <string>
#include <vector>

#include "../reading.h"
#include "foundation/host/engine_host.h"
#include "foundation/streams/stream.h"
#include "ingest/read_negative.h"
#include "negative/engine_negative.h"
#include "raw/camera_data/camera_codes.h"
#include "raw/camera_data/fujifilm_bodies.h"
#include "raw/file_info.h"
#include "raw/fujifilm/raf_reader.h"
#include "support/images.h"
#include "support/raf_files.h"
#include "support/renders.h"

namespace {

using namespace camera;

TEST(FujiExposure, FollowsTheBodyTheSpeedAndTheRecordedCompensation) {
  struct Case {
    const char* what;
    uint32_t code;
    uint32_t iso;
    std::optional<double> compensation;
    uint32_t dynamicRange;
    double baseline;
    double shadow;
  };
  const Case cases[] = {
      {"digital gain above 2500", kFujifilmXPro1, 3200, {}, 0, std::log2(3200 / 2500.0), 2500 / 3200.0},
      {"no gain at 2500", kFujifilmXPro1, 2500, {}, 0, 0, 1},
      {"recorded compensation", kFujifilmXT2, 200, 1.0, 0, -1.5, 1},
      {"no compensation recorded", kFujifilmXT2, 200, {}, 0, 0, 1},
      {"the 24-megapixel bodies at 100", kFujifilmXE3, 100, {}, 0, -1, 1},
      {"the X100 above 3200", kFujifilmFinePixX100, 6400, {}, 0, 2, 0.25},
      {"dynamic range 400", kFujifilmX20, 200, {}, 400, 2, 0.25},
      // The X-T1 brightens a quarter stop from 2500 up, on top of its digital gain.
      {"the X-T1 at 3200",
       kFujifilmXT1,
       3200,
       {},
       0,
       std::log2(3200 / 2500.0) + 0.25,
       2500 / 3200.0 * std::exp2(-0.25)},
      // The setting's darkening is partly undone by the camera at high speeds.
      {"dynamic range 200 on an X-A1 at 3200",
       kFujifilmXA1,
       3200,
       {},
       200,
       std::log2(3200 / 2500.0) + 0.67,
       2500 / 3200.0 * std::exp2(-0.67)},
  };
  zv_host host;
  for (const Case& c : cases) {
    const auto negative = zv_negative::Make(host);
    zv_raf_values raf;
    raf.fHasExposureCompensation = c.compensation.has_value();
    raf.fExposureCompensation = c.compensation.value_or(0);
    SetFujiExposure(*negative, c.code, raf, c.iso, c.dynamicRange);
    // The negative keeps the baseline exposure to a hundredth of a stop.
    EXPECT_NEAR(negative->BaselineExposure(), c.baseline, 0.005) << c.what;
    EXPECT_NEAR(negative->ShadowScale(), c.shadow, 1e-4) << c.what;
  }
}

}  // namespace

namespace {

using test::RafStorage;

/// A body's file as its camera writes it, of a frame of zeros: one set or two, at a speed and a dynamic range. The
/// newer bodies' raw tags claim the frame, of which a few rows are written, as the reader opens them without pixels.
test::RafPicture ShotOf(const zv_fujifilm_body& body, bool twoSets, bool highResolution, uint32_t iso,
                        uint32_t dynamicRange) {
  const auto width = uint32_t(body.fFrame.fSize.h);
  const auto height = uint32_t(body.fFrame.fSize.v);
  const bool packed = body.fStorage == FujiStorage::kPacked12;
  const uint32_t rows = body.fStrictFormat ? height : 8;
  test::RafPicture picture{.fModel = std::string(body.fModel),
                           .fWidth = width,
                           .fHeight = rows,
                           .fSamples = std::vector<uint16_t>(size_t(width) * rows),
                           .fClaimedHeight = height,
                           .fStorage = packed ? RafStorage::kPacked12 : RafStorage::kWords16,
                           .fFormat = body.fStrictFormat ? 1u : 0u,
                           .fBayer = body.fLayout != FujiLayout::kXTrans,
                           .fDirectory = !body.fStrictFormat,
                           .fBits = packed ? 12u : 14u,
                           .fISO = iso,
                           .fDynamicRange = dynamicRange};
  if (twoSets) picture.fSecondSamples = picture.fSamples;
  if (body.fModeSizes) {
    const FujiSize size = highResolution ? body.fModeSizes->fHighResolution : body.fModeSizes->fOther;
    picture.fSecondWidth = size.fWidth;
    picture.fSecondHeight = size.fHeight;
  }
  return picture;
}

/// Every rule of baseline exposure and shadow scale that the SuperCCD and EXR bodies, the X100 and the 24-megapixel
/// X-Trans bodies follow, read through the reader from their files.
TEST(FujiExposure, EachBodyLiftsItsFilesAsItsSetsSpeedAndDynamicRangeAsk) {
  struct Case {
    uint32_t code;
    bool twoSets;
    uint32_t iso;
    uint32_t dynamicRange;
    double stops;
    double shadow;
    bool newCacheVersion = false;  ///< Whether a reduced raw of the merged sets is told from one of before.
    bool highResolution = false;
  };
  constexpr double kEighth = 1.0 / 8;
  const Case cases[] = {
      // The SuperCCD bodies' second set extends the highlights; at high speeds the dynamic range does.
      {kFujifilmFinePixS3Pro, true, 200, 100, 3.5, 1.0 / 12},
      {kFujifilmFinePixS3Pro, false, 1600, 200, 0, 1},
      {kFujifilmFinePixS5Pro, true, 200, 400, 3.5, 1.0 / 12},
      {kFujifilmFinePixS5Pro, false, 1600, 200, 1.75, 0.25},
      {kFujifilmFinePixS5Pro, false, 1600, 100, 0, 1},
      // A file that records no dynamic range was not shot at a wider one.
      {kFujifilmFinePixS5Pro, false, 1600, 0, 0, 1},
      {kFujifilmFinePixS5Pro, false, 800, 400, 0, 1},
      {kFujifilmISPro, false, 1250, 400, 1.75, 0.25},
      // The dynamic range of 200 % and 400 % is one and two stops.
      {kFujifilmFinePixS200EXR, false, 200, 100, 0, 1},
      {kFujifilmFinePixS200EXR, false, 200, 200, 1, 0.5},
      {kFujifilmFinePixS200EXR, false, 200, 400, 2, 0.25},
      {kFujifilmFinePixX10, false, 200, 100, 0, 1},
      {kFujifilmFinePixX10, false, 200, 200, 1, 0.5},
      {kFujifilmFinePixX10, true, 200, 400, 2, 0.25},
      {kFujifilmXS1, false, 400, 400, 2, 0.25},
      {kFujifilmXF1, true, 200, 200, 1, 0.5},
      // The EXR bodies' merged sets are lifted, but for those of the high resolution.
      {kFujifilmFinePixF550EXR, true, 200, 100, 3, kEighth, true},
      {kFujifilmFinePixF550EXR, false, 200, 100, 0, 1},
      {kFujifilmFinePixF550EXR, true, 200, 100, 0, 1, false, true},
      {kFujifilmFinePixF600EXR, true, 200, 100, 0, 1, true},
      {kFujifilmFinePixF600EXR, true, 200, 200, 1, 0.5, true},
      {kFujifilmFinePixF770EXR, true, 200, 400, 5, kEighth / 4, true},
      {kFujifilmFinePixF770EXR, false, 200, 200, 1, 0.5},
      {kFujifilmFinePixF800EXR, true, 400, 100, 3, kEighth, true},
      {kFujifilmFinePixF900EXR, true, 200, 100, 3, kEighth, true},
      {kFujifilmFinePixHS20EXR, true, 200, 100, 3, kEighth, true},
      {kFujifilmFinePixHS30EXR, true, 200, 100, 1, 0.5, true},
      {kFujifilmFinePixHS30EXR, true, 200, 100, 0, 1, false, true},
      {kFujifilmFinePixHS50EXR, true, 200, 100, 0, 1},
      // The X100 at high speeds, before its dynamic range.
      {kFujifilmFinePixX100, false, 1600, 100, 0, 1},
      {kFujifilmFinePixX100, false, 3200, 100, 1, 0.5},
      {kFujifilmFinePixX100, false, 6400, 100, 2, 0.25},
      {kFujifilmFinePixX100, false, 3200, 200, 2, 0.25},
      // The 24-megapixel bodies at some speeds; the X-T2 follows the compensation that it records.
      {kFujifilmXE3, false, 100, 0, -1, 1},
      {kFujifilmXE3, false, 51200, 0, 0.6, 2.0 / 3},
      {kFujifilmXH1, false, 100, 0, -1, 1},
      {kFujifilmXT20, false, 100, 0, -1, 1},
      {kFujifilmX100F, false, 100, 0, -1, 1},
      {kFujifilmXT20, false, 200, 0, 0, 1},
      {kFujifilmXT2, false, 100, 0, 0, 1},
      {kFujifilmXPro2, false, 100, 0, -1, 1},
      {kFujifilmXPro2, false, 125, 0, -1, 1},
      {kFujifilmXPro2, false, 160, 0, -1, 1},
      {kFujifilmXPro2, false, 200, 0, 0, 1},
      {kFujifilmXPro2, false, 51200, 0, 1, 0.5},
  };
  for (const Case& c : cases) {
    const zv_fujifilm_body& body = *FindFujifilmBody(c.code);
    SCOPED_TRACE(testing::Message() << body.fModel << (c.twoSets ? ", two sets" : ", one set")
                                    << (c.highResolution ? ", high resolution" : "") << ", ISO " << c.iso << ", DR "
                                    << c.dynamicRange);
    zv_host host;
    host.SetNeedsImage(false);
    const auto file = test::WriteRAF(ShotOf(body, c.twoSets, c.highResolution, c.iso, c.dynamicRange));
    const auto read = test::ReadRaw(file, ReadFuji, [](zv_info&) {}, &host);
    ASSERT_TRUE(read.fNegative);
    EXPECT_EQ(read.fNegative->ModelName().Str(), "Fujifilm " + std::string(body.fModel));
    // The negative keeps the baseline exposure to a hundredth of a stop.
    EXPECT_NEAR(read.fNegative->BaselineExposure(), c.stops, 0.005);
    EXPECT_NEAR(read.fNegative->ShadowScale(), c.shadow, 1e-4);
    EXPECT_EQ(read.fNegative->Facts().fPreviewCacheVersion, c.newCacheVersion ? 0x101u : 0x100u);
  }
}

/// The merge of an EXR sensor's two sets gives a picture at the scale of the less sensitive one, as the camera's own
/// picture of a shot at a wide dynamic range is not: lifted, the file renders as brightly as the scene taken with one
/// set at 100 %.
TEST(FujiExposure, AnEXRFileOfTwoSetsRendersNoDarkerThanTheSceneInOne) {
  struct Case {
    const char* fModel;
    uint32_t fWidth, fHeight;
    uint32_t fSecondWidth, fSecondHeight;  ///< Of the pictures of other than high resolution.
    std::vector<uint32_t> fBlacks;
    double fWhite;
  };
  constexpr uint32_t kBlack = 64;
  const Case cases[] = {
      {"FinePix F550EXR", 3328, 2464, 3264, 2448, {kBlack, kBlack, kBlack, kBlack}, 4095},
      {"FinePix X10", 2944, 2144, 2816, 2112, {kBlack}, 4000},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.fModel);
    test::RafPicture single{.fModel = c.fModel,
                            .fWidth = c.fWidth,
                            .fHeight = c.fHeight,
                            .fStorage = RafStorage::kPacked12,
                            .fDirectory = true,
                            .fBits = 12,
                            .fBlacks = c.fBlacks,
                            .fSecondWidth = c.fSecondWidth,
                            .fSecondHeight = c.fSecondHeight,
                            .fISO = 400,
                            .fDynamicRange = 100};
    // A scene whose highlights the more sensitive set clips and the other, two stops less sensitive, holds, as a
    // shot at 400 % takes it.
    test::RafPicture both = single;
    both.fDynamicRange = 400;
    for (uint32_t row = 0; row < c.fHeight; ++row) {
      for (uint32_t col = 0; col < c.fWidth; ++col) {
        const double scene = test::SmoothScene(int32_t(row), int32_t(col), 0);
        const double level = 1.25 * (c.fWhite - kBlack) * scene * scene;
        single.fSamples.push_back(uint16_t(kBlack + std::lround(std::min(level, c.fWhite - kBlack))));
        both.fSecondSamples.push_back(uint16_t(kBlack + std::lround(level / 4)));
      }
    }
    both.fSamples = single.fSamples;
    const auto meanOfRender = [](const test::RafPicture& picture) {
      zv_host host;
      const auto file = test::WriteRAF(picture);
      dng_stream stream(file);
      const auto negative = ReadNegative(host, stream);
      EXPECT_TRUE(negative);
      if (!negative) return 0.0;
      const dng_point size(306, 408);
      const test::Pixels pixels = test::Render(*negative, test::SettingsFor(*negative), {.size = size});
      double sum = 0;
      for (int32_t row = 0; row < size.v; ++row) {
        for (int32_t col = 0; col < size.h; ++col) {
          for (uint32_t plane = 0; plane < 3; ++plane) sum += pixels(row, col, plane);
        }
      }
      return sum / (3.0 * size.v * size.h);
    };
    const double one = meanOfRender(single);
    const double two = meanOfRender(both);
    ASSERT_GT(one, 0.1);
    EXPECT_GT(two, 0.95 * one);
    EXPECT_LT(two, 1.3 * one);
  }
}

}  // namespace
