#include <gtest/gtest.h>

#include "../raw_judge.h"
#include "foundation/host/engine_host.h"
#include "foundation/platform/file_system.h"
#include "foundation/streams/stream.h"
#include "ingest/read_negative.h"
#include "negative/sensor/linearization_info.h"
#include "raw/file_info.h"
#include "support/files.h"
#include "support/images.h"
#include "support/raises.h"

namespace {

/// The stage-1 image, as the negative keeps it for saving a DNG.
std::vector<uint16_t> Stage1Samples(const zv_negative& negative) {
  const dng_image& image = negative.RawImage();
  const test::Pixels pixels(image);
  std::vector<uint16_t> samples;
  for (int32_t row = 0; row < static_cast<int32_t>(image.Height()); ++row) {
    for (int32_t col = 0; col < static_cast<int32_t>(image.Width()); ++col) {
      samples.push_back(static_cast<uint16_t>(pixels.Level16(row, col)));
    }
  }
  return samples;
}

/// The bytes of a file, read as a file of a folder is not.
std::unique_ptr<zv_negative> OpenStage1(const test::Bytes& bytes) {
  zv_host host;
  host.SetSaveDNGVersion(kDNGVersion1_4);
  dng_stream stream(bytes);
  return ReadNegative(host, stream);
}

std::unique_ptr<zv_negative> OpenStage1(const std::filesystem::path& path, bool asStream) {
  if (asStream) return OpenStage1(test::ReadFile(path));
  zv_host host;
  host.SetSaveDNGVersion(kDNGVersion1_4);
  host.SetFile(path.c_str());
  return ReadNegative(host, *zv_file(path.string()).Open());
}

TEST(CanonSamples, WholeFilesDecodeAsLibRawDoes) {
  SKIP_WITHOUT_SAMPLES();
  const struct {
    const char* name;
    const char* model;
    uint32_t colours;
  } cases[] = {
      {"raw/canon-eos-30d.cr2", "Canon EOS 30D", 3},
      {"raw/canon-eos-d30.crw", "Canon EOS D30", 3},
      {"raw/canon-powershot-g1.crw", "Canon PowerShot G1", 4},  // Cyan, magenta, yellow and green.
  };
  for (const auto& c : cases) {
    const auto path = test::Sample(c.name);
    const test::JudgedRaw judged = test::LibRawSamples(test::ReadFile(path));
    for (const bool asStream : {false, true}) {
      const auto negative = OpenStage1(path, asStream);
      ASSERT_TRUE(negative) << c.name;
      EXPECT_EQ(negative->CameraModel().Str(), c.model);
      EXPECT_EQ(negative->ColorChannels(), c.colours) << c.name;
      EXPECT_TRUE(Stage1Samples(*negative) == judged.fSamples) << c.name;
    }
  }
}

/// The black of a site of stage 1, with its row's delta.
double BlackAt(const dng_linearization_info& info, uint32_t row, uint32_t col) {
  const double delta = row < info.fBlackDeltaV.size() ? info.fBlackDeltaV[row] : 0;
  return info.fBlackLevel[row % info.fBlackLevelRepeatRows][col % info.fBlackLevelRepeatCols][0] + delta;
}

/// A byte changed in the coded picture turns all that follows it to noise, the masked columns too: the picture opens
/// as far as it decodes, with the blacks that the whole file gives, or the body's own for those that the noise spoils.
TEST(CanonSamples, ACRWWithADamagedByteOpensWithTheBlacksOfItsSensor) {
  SKIP_WITHOUT_SAMPLES();
  const struct {
    const char* name;
    size_t at;
    uint8_t value;
  } cases[] = {{"raw/canon-powershot-g1.crw", 1736604, 243},
               // Noise that leaves two sites of the mosaic with blacks four times the others'.
               {"raw/canon-powershot-g1.crw", 2118789, 201},
               {"raw/canon-powershot-g2.crw", 1387384, 189},
               {"raw/canon-eos-d30.crw", 2298430, 203}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto whole = OpenStage1(test::Sample(c.name), true);
    test::Bytes bytes = test::ReadFile(test::Sample(c.name));
    ASSERT_NE(bytes.at(c.at), c.value);
    bytes[c.at] = c.value;
    const auto damaged = OpenStage1(bytes);
    const dng_linearization_info& intact = *whole->GetLinearizationInfo();
    const dng_linearization_info& spoilt = *damaged->GetLinearizationInfo();
    // The rows above the damage, for the bodies that measure each row.
    for (uint32_t row = 0; row < 100; ++row) {
      for (uint32_t col = 0; col < 2; ++col) EXPECT_NEAR(BlackAt(spoilt, row, col), BlackAt(intact, row, col), 1.5);
    }
    EXPECT_LT(spoilt.MaxBlackLevel(0), damaged->WhiteLevel() / 4.0);
  }
}

TEST(CanonSamples, CutAndStrippedFilesAreRefused) {
  SKIP_WITHOUT_SAMPLES();
  for (const char* name :
       {"raw/canon-eos-70d-cut.cr2", "raw/canon-eos-700d-cut.cr2", "raw/canon-eos-350d-stripped.cr2",
        "raw/canon-powershot-s40-stripped.crw", "raw/canon-eos-300d-stripped.crw", "raw/contax-n-digital-header.raw"}) {
    const auto code = test::RaisedCode([&] { OpenStage1(test::Sample(name), true); });
    EXPECT_TRUE(code == kErrorBadFormat || code == kErrorUnsupportedRawFormat || code == kErrorEndOfFile)
        << name << ": " << code;
  }
}

/// A CR3 file keeps its EXIF in CMT2, its maker note in CMT3 and the colour data of its maker note in the sample of
/// its timed-metadata track; the values are those that exiftool shows. The main image's description is found too,
/// though its data are gone.
TEST(CanonSamples, CR3FilesGiveTheValuesOfTheirMakerNotes) {
  SKIP_WITHOUT_SAMPLES();
  struct Case {
    const char* name;
    uint32_t iso;
    double exposureTime;
    zv_edges border;
    int32_t cropWidth, cropHeight;
    std::array<uint16_t, 4> blacks;
    uint16_t white;
    std::vector<double> neutral;
    std::array<int32_t, 3> stream;  ///< Version, width and height of the main image's description.
  };
  const Case cases[] = {
      {"raw/canon-eos-m50-stripped.cr3",
       12800,
       1.0 / 80,
       {48, 276, 4047, 6275},
       6000,
       4000,
       {2049, 2045, 2045, 2050},
       14338,
       {1024.0 / 1104, 1, 1024.0 / 1789},
       {0x100, 6288, 4056}},
      // Its timed metadata were pruned, and the colour data with them.
      {"raw/canon-eos-r6-pruned.cr3", 100, 1.0 / 4, {108, 156, 2379, 3563}, 3408, 2272, {}, 0, {}, {0x200, 3584, 2386}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto bytes = test::ReadFile(test::Sample(c.name));
    dng_stream stream(bytes);
    zv_host host;
    zv_info info;
    info.Parse(host, stream);
    ASSERT_TRUE(info.fCR3.fHasImage);
    EXPECT_EQ(info.fCR3.fStream[0], c.stream[0]);
    EXPECT_EQ(info.fCR3.fStream[1], c.stream[1]);
    EXPECT_EQ(info.fCR3.fStream[2], c.stream[2]);
    EXPECT_EQ(info.fExif->fISOSpeedRatings[0], c.iso);
    EXPECT_DOUBLE_EQ(info.fExif->fExposureTime.As_real64(), c.exposureTime);
    const zv_canon_values& canon = info.Shared().fCanon;
    EXPECT_TRUE(canon.fHasSensorInfo);
    EXPECT_EQ(canon.fSensorBorder.fTop, c.border.fTop);
    EXPECT_EQ(canon.fSensorBorder.fLeft, c.border.fLeft);
    EXPECT_EQ(canon.fSensorBorder.fBottom, c.border.fBottom);
    EXPECT_EQ(canon.fSensorBorder.fRight, c.border.fRight);
    EXPECT_EQ(canon.fCropWidth, c.cropWidth);
    EXPECT_EQ(canon.fCropHeight, c.cropHeight);
    EXPECT_EQ(canon.fBlackLevels, c.blacks);
    EXPECT_EQ(canon.fWhiteLevel, c.white);
    const dng_vector& neutral = info.Shared().fAsShotNeutral;
    ASSERT_EQ(neutral.Count(), c.neutral.size());
    for (uint32_t i = 0; i < neutral.Count(); ++i) EXPECT_NEAR(neutral[i], c.neutral[i], 1e-12);
  }
}

/// The PowerShot G1's built-in noise profile is what its dusk frame of ISO 200 shows: the variance of differences
/// between neighbours of one colour, on the masked columns at the right for the offset and on a clear sky for the
/// growth with the light.
TEST(CanonSamples, ThePowerShotG1sNoiseProfileIsWhatItsFrameShows) {
  SKIP_WITHOUT_SAMPLES();
  const auto negative = OpenStage1(test::Sample("raw/canon-powershot-g1.crw"), false);
  ASSERT_TRUE(negative);
  ASSERT_EQ(negative->NoiseProfile().NumFunctions(), 1u);
  const dng_noise_function& noise = negative->NoiseProfile().NoiseFunction(0);
  const test::Pixels raw(negative->RawImage());

  struct Spread {
    double fMean = 0, fVariance = 0;
  };
  // Every second sample from the area's corner, against the next of its colour `step` away; half the variance of the
  // differences is the noise's, whatever slow change of the light they cross.
  const auto spread = [&](const dng_rect& area, dng_point step) {
    double sum = 0, differences = 0, squares = 0, count = 0;
    for (int32_t row = area.t; row < area.b; row += 2) {
      for (int32_t col = area.l; col < area.r; col += 2) {
        const double difference = raw.Level16(row + step.v, col + step.h) - raw.Level16(row, col);
        sum += raw.Level16(row, col);
        differences += difference;
        squares += difference * difference;
        ++count;
      }
    }
    return Spread{sum / count, (squares / count - (differences / count) * (differences / count)) / 2};
  };
  const dng_rect maskedColumns(100, 2108, 1500, 2112);
  Spread dark;
  for (int32_t col = maskedColumns.l; col < maskedColumns.r; ++col) {
    const Spread column = spread(dng_rect(maskedColumns.t, col, maskedColumns.b, col + 1), dng_point(2, 0));
    dark.fMean += column.fMean / maskedColumns.W();
    dark.fVariance += column.fVariance / maskedColumns.W();
  }
  const double range = negative->WhiteLevel() - dark.fMean;
  EXPECT_NEAR(dark.fVariance / (range * range), noise.Offset(), 0.15 * noise.Offset());

  for (const dng_rect& sky : {dng_rect(60, 1300, 220, 1600), dng_rect(40, 900, 140, 1200)}) {
    for (int32_t phase = 0; phase < 4; ++phase) {
      const dng_rect cell(sky.t + phase / 2, sky.l + phase % 2, sky.b, sky.r - 2);
      const Spread light = spread(cell, dng_point(0, 2));
      const double level = (light.fMean - dark.fMean) / range;
      EXPECT_NEAR(light.fVariance / (range * range) / (noise.Scale() * level + noise.Offset()), 1, 0.2)
          << sky.l << ", phase " << phase;
    }
  }
}

}  // namespace
