#include "raw/olympus/reader.h"

#include <gmock/gmock.h>

#include <charconv>
#include <sstream>

#include "../raw_judge.h"
#include "../reading.h"
#include "foundation/host/engine_host.h"
#include "foundation/image/pixel_buffer.h"
#include "foundation/streams/stream.h"
#include "ingest/read_negative.h"
#include "negative/sensor/linearization_info.h"
#include "raw/camera_data/camera_codes.h"
#include "raw/olympus/compressed.h"
#include "support/orf_files.h"
#include "support/raises.h"
#include "support/sensor_mosaics.h"
#include "support/temporary_folder.h"
#include "support/tiff_builder.h"

namespace {

/// Parameters near those that the cameras record, and variants that use the bias, the low bits and the escape.
constexpr OlympusCoding kCoding = {.fLowBits = 0,
                                   .fThresholdBits = 7,
                                   .fStart = 0,
                                   .fExtraBits = 0,
                                   .fBiasShift = 15,
                                   .fRunBits = 4,
                                   .fRunLength = 12,
                                   .fSecondK = 0,
                                   .fSecondOffset = 1,
                                   .fFirstK = 2,
                                   .fFirstOffset = 2,
                                   .fLargestK = 12,
                                   .fLargestZeros = 12,
                                   .fMarkerBytes = 1};

std::vector<uint16_t> Decoded(const test::Bytes& bytes, uint32_t width, uint32_t height, const OlympusCoding& coding) {
  zv_host host;
  auto image = host.Make_dng_image(dng_rect::OfSize(height, width), 1, PixelType::kUint16);
  DecodeOlympusCompressed(host, bytes, coding, *image);
  std::vector<uint16_t> samples(size_t{width} * height);
  dng_pixel_buffer buffer(image->Bounds(), 0, 1, PixelType::kUint16, PlanarConfiguration::kPlanar, samples.data());
  image->Get(buffer);
  return samples;
}

TEST(DecodeOlympusCompressed, DecodesWhatItsEncoderCodes) {
  struct Case {
    const char* fName;
    OlympusCoding fCoding;
  };
  OlympusCoding biased = kCoding;
  biased.fExtraBits = 2;
  biased.fBiasShift = 1;
  OlympusCoding halves = kCoding;
  halves.fExtraBits = 1;
  halves.fBiasShift = 0;
  halves.fLowBits = 2;
  OlympusCoding escapes = kCoding;
  escapes.fLargestZeros = 0;
  escapes.fMarkerBytes = 3;
  escapes.fStart = 2048;
  const Case cases[] = {{"plain", kCoding}, {"biased", biased}, {"halves", halves}, {"escapes", escapes}};
  const test::Mosaic mosaic = test::SceneMosaic(67, 41, 4095);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.fName);
    const test::Bytes bytes = test::EncodeOlympusCompressed(mosaic, c.fCoding);
    EXPECT_TRUE(Decoded(bytes, mosaic.fWidth, mosaic.fHeight, c.fCoding) == mosaic.fSamples);
  }
}

/// The cameras' parameters, with which LibRaw reads the coding too: at sizes of a single row or sample pair, odd
/// widths and heights, and none that a group of 2, 8, 10, 16 or 64 divides.
TEST(DecodeOlympusCompressed, DecodesOddSizesAsLibRawDoes) {
  constexpr std::array<uint16_t, 14> kCameraCoding = {0, 5, 0, 2, 5, 4, 3, 2, 3, 4, 7, 15, 12, 5};
  constexpr uint32_t kLibRawLeast = 22;  // LibRaw opens no raw of fewer samples a side.
  struct Size {
    uint32_t fWidth;
    uint32_t fHeight;
  };
  for (const Size size :
       {Size{2, 1}, Size{3, 3}, Size{5, 2}, Size{23, 23}, Size{31, 45}, Size{67, 41}, Size{151, 131}, Size{641, 27}}) {
    SCOPED_TRACE(std::to_string(size.fWidth) + " x " + std::to_string(size.fHeight));
    const test::Mosaic mosaic = test::SceneMosaic(size.fWidth, size.fHeight, 4095);
    const test::Bytes bytes = test::EncodeOlympusCompressed(mosaic, OlympusCoding::From(kCameraCoding));
    EXPECT_TRUE(Decoded(bytes, size.fWidth, size.fHeight, OlympusCoding::From(kCameraCoding)) == mosaic.fSamples);
    if (size.fWidth < kLibRawLeast || size.fHeight < kLibRawLeast) continue;
    test::OrfOptions options{.fWidth = size.fWidth, .fHeight = size.fHeight, .fData = bytes};
    test::TiffDirectory& note = options.fDirectories[test::kOlympusImageProcessing];
    note.Set(0x0611, kTypeShort, {12, 12}).Set(0x0620, kTypeShort, {3});
    test::JudgedRaw judged = test::LibRawSamples(test::MakeORF(options));
    // LibRaw reads a row more where the height is odd.
    ASSERT_EQ(judged.fHeight, size.fHeight + size.fHeight % 2);
    judged.fSamples.resize(mosaic.fSamples.size());
    EXPECT_TRUE(judged.fSamples == mosaic.fSamples);
  }
}

TEST(DecodeOlympusCompressed, RefusesParametersMarkersAndSamplesOutOfRange) {
  const test::Mosaic mosaic = test::SceneMosaic(16, 8, 4095);
  const test::Bytes bytes = test::EncodeOlympusCompressed(mosaic, kCoding);
  const auto decodeWith = [&](auto change) {
    OlympusCoding coding = kCoding;
    change(coding);
    return Decoded(bytes, 16, 8, coding);
  };
  EXPECT_RAISES(kErrorBadFormat, decodeWith([](OlympusCoding& c) { c.fMarkerBytes = 0; }));
  EXPECT_RAISES(kErrorBadFormat, decodeWith([](OlympusCoding& c) { c.fMarkerBytes = 2; }));
  EXPECT_RAISES(kErrorBadFormat, decodeWith([](OlympusCoding& c) { c.fLowBits = 40; }));
  EXPECT_RAISES(kErrorBadFormat, decodeWith([](OlympusCoding& c) { c.fLargestK = 16; }));
  EXPECT_RAISES(kErrorBadFormat, decodeWith([](OlympusCoding& c) { c.fExtraBits = 33; }));
  EXPECT_RAISES(kErrorBadFormat, decodeWith([](OlympusCoding& c) { c.fThresholdBits = 64; }));
  // A start far above the samples makes values out of range.
  EXPECT_RAISES(kErrorBadFormat, decodeWith([](OlympusCoding& c) { c.fStart = 16000; }));
  test::Bytes cut(bytes.begin(), bytes.begin() + 20);
  EXPECT_RAISES(kErrorEndOfFile, Decoded(cut, 16, 8, kCoding));
}

constexpr uint32_t kWidth = 2256;  // The E-10's sensor.
constexpr uint32_t kHeight = 1684;

test::Bytes WriteORF(const test::Bytes& data, uint32_t bits, uint32_t compression) {
  test::TiffBuilder builder(false, kMagicOlympusA);
  const uint32_t offset = builder.Add(data);
  test::TiffDirectory first;
  first.SetText(kTagMake, "OLYMPUS OPTICAL CO.,LTD")
      .SetText(kTagModel, "E-10")
      .Set(kTagImageWidth, kTypeLong, {kWidth})
      .Set(kTagImageLength, kTypeLong, {kHeight})
      .Set(kTagBitsPerSample, kTypeShort, {double(bits)})
      .Set(kTagCompression, kTypeShort, {double(compression)})
      .Set(kTagPhotometricInterpretation, kTypeShort, {32803})
      .Set(kTagSamplesPerPixel, kTypeShort, {1})
      .Set(kTagRowsPerStrip, kTypeLong, {kHeight})
      .Set(kTagStripOffsets, kTypeLong, {double(offset)})
      .Set(kTagStripByteCounts, kTypeLong, {double(data.size())});
  return builder.Finish(first);
}

void Prepare(zv_info& info, uint32_t packing) {
  zv_shared& shared = test::SharedOf(info);
  shared.fCameraCode = camera::kOlympusE10;
  auto& olympus = shared.fOlympus;
  olympus.fValidBits = {12, 12};
  olympus.fCropWidth = 2240;
  olympus.fCropHeight = 1680;
  olympus.fPackingMode = packing;
  olympus.fBlackLevels = {64, 65, 66, 67};
  olympus.fCodingParameters = {0, 7, 0, 0, 15, 4, 12, 0, 1, 2, 2, 12, 12, 1};
}

TEST(ReadOlympus, ReadsSixteenBitAndCompressedData) {
  const test::Mosaic mosaic = test::SceneMosaic(kWidth, kHeight, 4095);
  test::Bytes words;
  for (const uint16_t sample : mosaic.fSamples) words.insert(words.end(), {uint8_t(sample << 4), uint8_t(sample >> 4)});
  const test::Bytes plain = WriteORF(words, 16, 1);
  const auto read = test::ReadRaw(plain, ReadOlympus, [](zv_info& info) { Prepare(info, 0); });
  ASSERT_TRUE(read.fNegative);
  // Twelve valid bits of sixteen: the samples come shifted back.
  EXPECT_TRUE(read.fSamples == mosaic.fSamples);
  EXPECT_EQ(read.fNegative->DefaultCropArea(), dng_rect(2, 8, 2 + 1680, 8 + 2240));
  EXPECT_EQ(read.fNegative->WhiteLevel(), 4095u);

  const test::Bytes compressed = WriteORF(
      test::EncodeOlympusCompressed(mosaic, OlympusCoding::From({0, 7, 0, 0, 15, 4, 12, 0, 1, 2, 2, 12, 12, 1})), 16,
      1);
  const auto decoded = test::ReadRaw(compressed, ReadOlympus, [](zv_info& info) { Prepare(info, 3); });
  ASSERT_TRUE(decoded.fNegative);
  EXPECT_TRUE(decoded.fSamples == mosaic.fSamples);
}

TEST(ReadOlympus, UnpacksTwelveBitSamplesOfTheModelsThatPackThem) {
  constexpr uint32_t width = 3360;  // The E-300's sensor.
  constexpr uint32_t height = 2504;
  const test::Mosaic mosaic = test::SceneMosaic(width, height, 4095);
  const test::Bytes packed = test::EncodePacked12Blocks(mosaic);
  test::TiffBuilder builder(false, kMagicOlympusA);
  const uint32_t offset = builder.Add(packed);
  test::TiffDirectory first;
  first.SetText(kTagMake, "OLYMPUS IMAGING CORP.")
      .SetText(kTagModel, "E-300")
      .Set(kTagImageWidth, kTypeLong, {width})
      .Set(kTagImageLength, kTypeLong, {height})
      .Set(kTagBitsPerSample, kTypeShort, {16})
      .Set(kTagCompression, kTypeShort, {1})
      .Set(kTagPhotometricInterpretation, kTypeShort, {32803})
      .Set(kTagSamplesPerPixel, kTypeShort, {1})
      .Set(kTagRowsPerStrip, kTypeLong, {height})
      .Set(kTagStripOffsets, kTypeLong, {double(offset)})
      .Set(kTagStripByteCounts, kTypeLong, {double(packed.size())});
  const auto read = test::ReadRaw(builder.Finish(first), ReadOlympus, [](zv_info& info) {
    Prepare(info, 0);
    test::SharedOf(info).fCameraCode = camera::kOlympusE300;
    test::SharedOf(info).fOlympus.fCropWidth = 3280;
    test::SharedOf(info).fOlympus.fCropHeight = 2450;
  });
  ASSERT_TRUE(read.fNegative);
  EXPECT_TRUE(read.fSamples == mosaic.fSamples);
  // Origin (12, 28), within the active area of 3340 columns.
  EXPECT_EQ(read.fNegative->DefaultCropArea(), dng_rect(28, 12, 28 + 2450, 12 + 3280));
  EXPECT_EQ(read.fNegative->GetLinearizationInfo()->fActiveArea, dng_rect(0, 0, height, 3340));
}

/// Each kind of placement: centred on the note's crop, at a fixed origin, at the note's origin (moved down for the
/// XZ-10), and active areas of a fixed width, of the expected size less columns or a row, and of a high-resolution
/// raw less its margin.
TEST(ReadOlympus, PlacesEachModelsCropAndActiveArea) {
  struct Case {
    uint32_t code;
    uint32_t width;  ///< Of the raw.
    uint32_t height;
    std::array<uint32_t, 4> note;  ///< The maker note's crop: left, top, width and height.
    dng_rect crop;
    dng_rect active;  ///< Empty for none.
    /// The image area of entry 0x1113, left, top, right and bottom, inclusive, as the cameras write it: the whole
    /// sensor is {0, 0, 4607, 3455} of a 4608 x 3456 raw.
    std::array<uint32_t, 4> area = {};
  };
  using namespace camera;
  for (const Case& c : {
           // Centred in 2576 x 1925: (8, 2.5), the half rounded away from 0.
           Case{kOlympusC5050Z, 2576, 1925, {0, 0, 2560, 1920}, dng_rect(3, 8, 3 + 1920, 8 + 2560), {}},
           Case{kOlympusE410, 3720, 2800, {0, 0, 3648, 2736}, dng_rect(38, 34, 38 + 2736, 34 + 3648), {}},
           Case{kOlympusE30, 4100, 3084, {8, 4, 4032, 3024}, dng_rect(4, 8, 4 + 3024, 8 + 4032), {0, 0, 3084, 4096}},
           Case{kOlympusEP3, 4080, 3040, {10, 6, 4032, 3024}, dng_rect(6, 10, 6 + 3024, 10 + 4032), {0, 0, 3040, 4056}},
           // The image area moves the crop by its corner, within the note's, and sizes it.
           Case{kOlympusEP3,
                4080,
                3040,
                {10, 6, 4032, 3024},
                dng_rect(8, 18, 8 + 2998, 18 + 4000),
                {0, 0, 3040, 4056},
                {8, 2, 4007, 2999}},
           Case{kOlympusTG5, 4040, 3016, {0, 0, 4000, 3000}, dng_rect(0, 0, 3000, 4000), {0, 0, 3016, 4034}},
           Case{kOlympusXZ1, 3680, 2760, {4, 2, 3648, 2736}, dng_rect(2, 4, 2 + 2736, 4 + 3648), {0, 0, 2759, 3680}},
           Case{
               kOlympusXZ10, 3984, 2990, {12, 2, 3968, 2976}, dng_rect(9, 12, 9 + 2976, 12 + 3968), {0, 0, 2990, 3984}},
           // A high-resolution picture smaller than the largest: its own size less 12 columns and 6 rows.
           Case{kOlympusEM5MarkII, 4700, 3500, {0, 0, 4640, 3472}, dng_rect(0, 0, 3472, 4640), {0, 0, 3494, 4688}},
       }) {
    SCOPED_TRACE(c.code);
    test::TiffBuilder builder(false, kMagicOlympusA);
    const test::Bytes data(size_t{c.width} * c.height * 2);
    const uint32_t offset = builder.Add(data);
    test::TiffDirectory first;
    first.SetText(kTagMake, "OLYMPUS IMAGING CORP.")
        .Set(kTagImageWidth, kTypeLong, {double(c.width)})
        .Set(kTagImageLength, kTypeLong, {double(c.height)})
        .Set(kTagBitsPerSample, kTypeShort, {16})
        .Set(kTagCompression, kTypeShort, {1})
        .Set(kTagPhotometricInterpretation, kTypeShort, {32803})
        .Set(kTagSamplesPerPixel, kTypeShort, {1})
        .Set(kTagRowsPerStrip, kTypeLong, {double(c.height)})
        .Set(kTagStripOffsets, kTypeLong, {double(offset)})
        .Set(kTagStripByteCounts, kTypeLong, {double(data.size())});
    const auto read = test::ReadRaw(builder.Finish(first), ReadOlympus, [&](zv_info& info) {
      Prepare(info, 0);
      zv_shared& shared = test::SharedOf(info);
      shared.fCameraCode = c.code;
      shared.fOlympus.fCropLeft = c.note[0];
      shared.fOlympus.fCropTop = c.note[1];
      shared.fOlympus.fCropWidth = c.note[2];
      shared.fOlympus.fCropHeight = c.note[3];
      shared.fOlympus.fImageArea = c.area;
    });
    ASSERT_TRUE(read.fNegative);
    EXPECT_EQ(read.fNegative->DefaultCropArea(), c.crop);
    const dng_linearization_info* linearization = read.fNegative->GetLinearizationInfo();
    EXPECT_EQ(linearization ? linearization->fActiveArea : dng_rect(), c.active);
  }
}

TEST(ReadOlympus, ReadsTheTwoFieldsOfInterlacedFiles) {
  const test::Mosaic mosaic = test::SceneMosaic(kWidth, kHeight, 4095);
  // The even rows in the first strip, the odd ones in the second.
  constexpr uint32_t kFieldRows = kHeight / 2;
  test::Bytes fields[2];
  for (uint32_t row = 0; row < kHeight; ++row) {
    for (uint32_t column = 0; column < kWidth; ++column) {
      const uint16_t sample = static_cast<uint16_t>(mosaic.At(row, column) << 4);
      fields[row & 1].insert(fields[row & 1].end(), {uint8_t(sample), uint8_t(sample >> 8)});
    }
  }
  test::TiffBuilder builder(false, kMagicOlympusB);
  const uint32_t even = builder.Add(fields[0]);
  const uint32_t odd = builder.Add(fields[1]);
  test::TiffDirectory first;
  first.SetText(kTagMake, "OLYMPUS OPTICAL CO.,LTD")
      .SetText(kTagModel, "E-10")
      .Set(kTagImageWidth, kTypeLong, {kWidth})
      .Set(kTagImageLength, kTypeLong, {kHeight})
      .Set(kTagBitsPerSample, kTypeShort, {16})
      .Set(kTagCompression, kTypeShort, {1})
      .Set(kTagPhotometricInterpretation, kTypeShort, {32803})
      .Set(kTagSamplesPerPixel, kTypeShort, {1})
      .Set(kTagRowsPerStrip, kTypeLong, {double(kFieldRows)})
      .Set(kTagStripOffsets, kTypeLong, {double(even), double(odd)})
      .Set(kTagStripByteCounts, kTypeLong, {double(fields[0].size()), double(fields[1].size())});
  const auto read = test::ReadRaw(builder.Finish(first), ReadOlympus, [](zv_info& info) { Prepare(info, 0); });
  ASSERT_TRUE(read.fNegative);
  EXPECT_TRUE(read.fSamples == mosaic.fSamples);
}

/// A depth that is not read is left to others; a file of a size or a crop that does not fit its camera is damaged.
TEST(ReadOlympus, TakesOnlyTheModelsSizesAndCropsThatFit) {
  const test::Bytes file = WriteORF(test::Bytes(size_t{kWidth} * kHeight * 2), 16, 1);
  const auto readAs = [&](auto change) {
    return test::ReadRaw(file, ReadOlympus, [&](zv_info& info) {
             Prepare(info, 0);
             change(test::SharedOf(info));
           }).fNegative != nullptr;
  };
  EXPECT_TRUE(readAs([](zv_shared&) {}));
  EXPECT_FALSE(readAs([](zv_shared& s) { s.fOlympus.fValidBits = {9, 9}; }));
  EXPECT_RAISES(kErrorBadFormat, readAs([](zv_shared& s) { s.fCameraCode = camera::kOlympusE20; }));
  EXPECT_RAISES(kErrorBadFormat, readAs([](zv_shared& s) { s.fOlympus.fCropWidth = 0; }));
  EXPECT_RAISES(kErrorBadFormat, readAs([](zv_shared& s) { s.fOlympus.fCropWidth = kWidth + 2; }));
}

TEST(OlympusLevels, FixedWhites) {
  EXPECT_EQ(OlympusFixedWhite(camera::kOlympusEP3, 12, 3650), 3700u);
  EXPECT_EQ(OlympusFixedWhite(camera::kOlympusEP3, 12, 4000), 3920u);
  EXPECT_EQ(OlympusFixedWhite(camera::kOlympusE3, 12, 0), 4015u);
  EXPECT_FALSE(OlympusFixedWhite(camera::kOlympusE500, 12, 0));
  const zv_olympus_size emk2 = OlympusRawSize(camera::kOlympusEM5MarkII);
  ASSERT_TRUE(emk2.fHighResolution);
  EXPECT_EQ(*emk2.fHighResolution, dng_point(6938, 9280));
}

/// Red and blue over green as ExifTool reads them from the file's maker note; empty where it finds none.
std::vector<double> BalanceByExifTool(const test::Bytes& file) {
  const test::TemporaryFolder folder;
  test::WriteFile(folder.Path() / "raw.orf", file);
  const auto result =
      test::RunCommand({"exiftool", "-n", "-s3", "-RedBalance", "-BlueBalance", folder.Path() / "raw.orf"});
  std::istringstream lines(result.output);
  std::vector<double> balance;
  for (std::string line; std::getline(lines, line);) {
    double value = 0;
    if (std::from_chars(line.data(), line.data() + line.size(), value).ec == std::errc{}) balance.push_back(value);
  }
  return balance;
}

/// The white of the shot from the levels of the image-processing directory, which the SP-310 to SP-560UZ lighten in
/// green and the newer bodies, when they are grey, move into the analog balance from a vector of their own; the
/// levels of daylight calibrate the camera.
TEST(ReadOlympus, TakesTheShotsWhiteFromItsLevels) {
  using Levels = std::vector<double>;
  const auto imageProcessing = [](uint32_t width, uint32_t height, const std::map<uint16_t, Levels>& levels) {
    test::TiffDirectory directory;
    directory.Set(0x0611, kTypeShort, {12, 12})
        .Set(0x0614, kTypeShort, {double(width - 16)})
        .Set(0x0615, kTypeShort, {double(height - 16)});
    for (const auto& [tag, values] : levels) directory.Set(tag, kTypeShort, values);
    return directory;
  };
  const auto em1 = [&](const std::map<uint16_t, Levels>& levels) {
    return test::OrfOptions{.fDirectories = {{test::kOlympusImageProcessing, imageProcessing(4640, 3472, levels)}}};
  };
  test::OrfOptions sp350{.fModel = "SP350", .fWidth = 3280, .fHeight = 2453};
  sp350.fDirectories[test::kOlympusImageProcessing] = imageProcessing(3280, 2453, {{0x0100, {470, 400}}});
  test::OrfOptions elsewhere = em1({});
  elsewhere.fDirectories[test::kOlympusCameraSettings].Set(0x0100, kTypeShort, {470, 400});
  struct Case {
    const char* fName;
    test::OrfOptions fOptions;
    Levels fNeutral;  ///< Empty for none.
    Levels fAnalogBalance = {1, 1, 1};
    Levels fCalibration = {};  ///< Of red and blue; empty for none.
  };
  const Case cases[] = {
      {"levels", em1({{0x0100, {470, 400, 256, 256}}}), {256 / 470.0, 1, 256 / 400.0}},
      {"SP-350", sp350, {256 / 470.0, 0.96, 256 / 400.0}},
      {"grey",
       em1({{0x0100, {256, 256}}, {0x0125, {400, 256, 300}}, {0x0126, {256, 256, 256}}}),
       {1, 1, 1},
       {2 * 256 / 400.0, 1, 1.53125 * 256 / 300}},
      {"daylight",
       em1({{0x0100, {470, 400}}, {0x010A, {500, 400}}}),
       {256 / 470.0, 1, 256 / 400.0},
       {1, 1, 1},
       {2 * 256 / 500.0, 1.53125 * 256 / 400}},
      {"camera settings", elsewhere, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.fName);
    const test::Bytes file = test::MakeORF(c.fOptions);
    zv_host host;
    host.SetNeedsImage(false);
    dng_stream stream(file);
    const auto negative = ReadNegative(host, stream);
    ASSERT_TRUE(negative);
    const dng_vector& neutral = negative->CameraNeutral();
    ASSERT_EQ(neutral.Count(), c.fNeutral.size());
    for (uint32_t i = 0; i < neutral.Count(); ++i)
      EXPECT_NEAR(neutral[i] / neutral[1], c.fNeutral[i] / c.fNeutral[1], 1e-5) << i;
    for (uint32_t i = 0; i < 3; ++i) {
      EXPECT_NEAR(negative->AnalogBalance(i) / negative->AnalogBalance(1), c.fAnalogBalance[i], 1e-5) << i;
    }
    const dng_matrix& calibration = negative->CameraCalibration1();
    if (c.fCalibration.empty()) {
      EXPECT_TRUE(calibration.IsEmpty() || calibration.IsIdentity());
    } else {
      ASSERT_EQ(calibration.Rows(), 3u);
      EXPECT_NEAR(calibration[0][0], c.fCalibration[0], 1e-9);
      EXPECT_NEAR(calibration[2][2], c.fCalibration[1], 1e-9);
    }
    // ExifTool reads the same levels as the red and blue balance of the shot, before any of the models' changes.
    const std::vector<double> balance = BalanceByExifTool(file);
    if (c.fOptions.fModel == "E-M1" && !c.fNeutral.empty()) {
      EXPECT_THAT(balance, testing::ElementsAre(testing::DoubleNear(1 / c.fNeutral[0], 1e-6),
                                                testing::DoubleNear(1 / c.fNeutral[2], 1e-6)));
    }
    if (c.fNeutral.empty()) {
      EXPECT_THAT(balance, testing::IsEmpty());
    }
  }
}

TEST(OlympusLensCorrection, KeepsTheFractionsThatTheNoteGives) {
  // The distortion's k1, k2, k3 and scale k0 as doubles, the lateral colour of both planes as floats.
  test::OrfOptions options;
  options.fDirectories[test::kOlympusImageProcessing]
      .Set(0x1502, kTypeShort, {3})
      .Set(0x150A, kTypeDouble, {-0.0125, 0.002, 0, 1.01})
      .Set(0x150C, kTypeFloat, {0.25, -0.125, 0, -0.5, 0.0625, 0});
  const test::Bytes file = test::MakeORF(options);
  zv_host host;
  zv_info info;
  dng_stream stream(file.data(), file.size());
  info.Parse(host, stream);
  info.PostParse(host);
  const zv_olympus_values& olympus = info.Shared().fOlympus;
  EXPECT_THAT(olympus.fDistortion, testing::ElementsAre(-0.0125, 0.002, 0, 1.01));
  EXPECT_THAT(olympus.fLateralColor, testing::ElementsAre(0.25, -0.125, 0, -0.5, 0.0625, 0));
}

}  // namespace
