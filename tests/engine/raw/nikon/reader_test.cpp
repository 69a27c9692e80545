#include <gmock/gmock.h>

#include <functional>

#include "foundation/host/engine_host.h"
#include "foundation/image/pixel_buffer.h"
#include "foundation/streams/stream.h"
#include "ingest/read_negative.h"
#include "negative/sensor/linearization_info.h"
#include "negative/sensor/mosaic_info.h"
#include "negative/tiff/engine_shared.h"
#include "negative/tiff/read_image.h"
#include "raw/camera_data/camera_codes.h"
#include "raw/file_info.h"
#include "raw/nikon/curves.h"
#include "raw/nikon/reader.h"
#include "raw/nikon/small_raw.h"
#include "settings/adjust/white_balance.h"
#include "support/nef_files.h"
#include "support/raises.h"

namespace {

using test::Mosaic;
using test::NefKind;
using Shared = std::function<void(zv_shared&)>;

/// What the maker note would give, set by hand, so that the reader is tested on its own.
std::unique_ptr<zv_negative> Read(
    zv_host& host, const test::NefFile& file, uint32_t code, const Shared& more = [](zv_shared&) {}) {
  dng_stream stream(file.fBytes);
  zv_info info;
  info.Parse(host, stream);
  info.PostParse(host);
  auto& shared = static_cast<zv_shared&>(*info.fShared);
  shared.fCameraCode = code;
  shared.fNikon.fLinearization = {file.fCurveBlockOffset, file.fCurveBlockSize};
  shared.fNikon.fNoteBigEndian = true;
  more(shared);
  return ReadNikon(host, stream, info);
}

Mosaic Stage1(const zv_negative& negative, uint32_t plane = 0) {
  const dng_image& image = *negative.Stage1Image();
  Mosaic mosaic{image.Width(), image.Height(), std::vector<uint16_t>(size_t{image.Width()} * image.Height())};
  dng_pixel_buffer buffer(image.Bounds(), plane, 1, PixelType::kUint16, PlanarConfiguration::kPlanar,
                          mosaic.fSamples.data());
  image.Get(buffer);
  return mosaic;
}

/// Columns `left` to the right edge of the first `height` rows.
Mosaic Trimmed(const Mosaic& mosaic, uint32_t left, uint32_t width, uint32_t height) {
  Mosaic trimmed{width - left, height, {}};
  for (uint32_t row = 0; row < height; ++row) {
    for (uint32_t column = left; column < width; ++column) trimmed.fSamples.push_back(mosaic.At(row, column));
  }
  return trimmed;
}

struct PathCase {
  const char* fName;
  uint32_t fCode;
  uint32_t fWidth;
  uint32_t fHeight;
  test::NefOptions fOptions;
  uint32_t fLeftTrim = 0;
  uint32_t fKeptWidth = 0;  ///< 0 for all.
  uint32_t fKeptHeight = 0;
};

std::vector<PathCase> PathCases() {
  std::vector<uint16_t> table = NikonReferenceTable(12);
  // Points that LibRaw's interpolation, which differs from ours, leaves as they are.
  const auto straight = [](uint32_t bits) {
    std::vector<uint16_t> points(kNikonCurvePoints);
    for (uint32_t k = 0; k < kNikonCurvePoints; ++k) points[k] = static_cast<uint16_t>(k << (bits - 8));
    return points;
  };
  return {
      {"D2H lossy",
       camera::kNikonD2H,
       2496,
       1648,
       {.fKind = NefKind::kLossyTable, .fCoding = {.fTable = 0}, .fCurve = table},
       6,
       2488},
      {"D1 lossless 12-bit", camera::kNikonD1, 2012, 1324, {.fKind = NefKind::kLossless, .fCoding = {.fTable = 2}}},
      {"D1 lossless 14-bit",
       camera::kNikonD1,
       2012,
       1324,
       {.fKind = NefKind::kLossless, .fCoding = {.fTable = 5, .fBits = 14}}},
      {"D3 lossy 14-bit, split",
       camera::kNikonD3,
       2816,
       1860,
       {.fKind = NefKind::kLossyPoints,
        .fCoding = {.fTable = 3, .fSplitRow = 700, .fBits = 14},
        .fCurve = straight(14)}},
      {"D3 lossy 12-bit, split",
       camera::kNikonD3,
       2816,
       1860,
       {.fKind = NefKind::kLossyPoints, .fCoding = {.fTable = 0, .fSplitRow = 3, .fBits = 12}, .fCurve = straight(12)}},
      {"D3 uncompressed", camera::kNikonD3, 2816, 1860, {.fKind = NefKind::kUncompressed, .fCoding = {.fBits = 14}}},
      // Groups of eight samples in three words, whose rows, at a width that is no multiple of eight, end and begin
      // inside a group.
      {"P7000 words", camera::kNikonCoolpixP7000, 3672, 2744, {.fModel = "COOLPIX P7000", .fKind = NefKind::kWords12}},
      {"P7000 words, 2 over",
       camera::kNikonCoolpixP7000,
       3666,
       2744,
       {.fModel = "COOLPIX P7000", .fKind = NefKind::kWords12}},
      {"P7000 words, 6 over",
       camera::kNikonCoolpixP7000,
       3670,
       2744,
       {.fModel = "COOLPIX P7000", .fKind = NefKind::kWords12}},
  };
}

TEST(NikonReader, EachPathDecodesWhatTheEncoderWrote) {
  zv_host host;
  for (const PathCase& c : PathCases()) {
    const uint16_t maximum =
        c.fOptions.fKind == NefKind::kLossyTable ? c.fOptions.fCurve.size() - 1 : (1 << c.fOptions.fCoding.fBits) - 1;
    const Mosaic scene = test::SceneMosaic(c.fWidth, c.fHeight, maximum);
    const test::NefFile file = test::MakeNEF(scene, c.fOptions);
    const auto negative = Read(host, file, c.fCode, [&](zv_shared& shared) {
      shared.fNikon.fCompression = c.fOptions.fKind == NefKind::kLossless ? 3 : 1;
    });
    ASSERT_TRUE(negative) << c.fName;
    const uint32_t width = c.fKeptWidth != 0 ? c.fKeptWidth : c.fWidth;
    const uint32_t height = c.fKeptHeight != 0 ? c.fKeptHeight : c.fHeight;
    EXPECT_TRUE(Stage1(*negative).fSamples == Trimmed(file.fSamples, c.fLeftTrim, width, height).fSamples) << c.fName;

    // LibRaw has already been through the table.
    const Mosaic judged = test::SamplesByLibRaw(file.fBytes);
    ASSERT_EQ(judged.fWidth, c.fWidth) << c.fName;
    const Mosaic judgedKept = Trimmed(judged, c.fLeftTrim, width, height);
    const auto& table = negative->GetLinearizationInfo() ? negative->GetLinearizationInfo()->fLinearizationTable
                                                         : std::vector<uint16_t>{};
    Mosaic expected = Trimmed(file.fSamples, c.fLeftTrim, width, height);
    if (c.fOptions.fKind == NefKind::kLossyTable) {
      for (uint16_t& sample : expected.fSamples) sample = table[std::min<size_t>(sample, table.size() - 1)];
    }
    EXPECT_TRUE(judgedKept.fSamples == expected.fSamples) << c.fName;
  }
}

}  // namespace

namespace {

TEST(NikonReader, ASmallRawBecomesRGBWithItsOwnCurve) {
  zv_host host;
  const Mosaic first = test::SceneMosaic(1600, 12, 4095);
  const Mosaic second = test::SceneMosaic(1600, 12, 4095, 3);
  const test::NefFile file = test::MakeNEF(
      first, {.fModel = "NIKON D4S", .fKind = NefKind::kPacked12, .fCoding = {.fBits = 12}, .fSecond = &second});
  const auto negative = Read(host, file, camera::kNikonD4S);
  ASSERT_TRUE(negative);
  EXPECT_EQ(negative->Stage1Image()->Planes(), 3u);
  EXPECT_FALSE(negative->GetMosaicInfo() && negative->GetMosaicInfo()->IsColorFilterArray());
  EXPECT_EQ(negative->GetLinearizationInfo()->fLinearizationTable.size(), 65536u);
  EXPECT_EQ(negative->WhiteLevel(), 65535u);
  EXPECT_EQ(negative->NoiseScaleInfo().fNoiseScale, 0.5);
  // Inset by 8 each way, as this size has no crop of its own.
  EXPECT_EQ(negative->DefaultCropArea(), dng_rect(4, 4, 8, 1596));

  // The converter on the unpacked halves gives the stage-1 image.
  const auto image = [&](const Mosaic& mosaic) {
    auto result = host.Make_dng_image(dng_rect::OfSize(mosaic.fHeight, mosaic.fWidth), 1, PixelType::kUint16);
    result->Put(dng_pixel_buffer(result->Bounds(), 0, 1, PixelType::kUint16, PlanarConfiguration::kPlanar,
                                 const_cast<uint16_t*>(mosaic.fSamples.data())));
    return result;
  };
  auto rgb = host.Make_dng_image(dng_rect::OfSize(12, 1600), 3, PixelType::kUint16);
  ConvertNikonSmallRaw(host, *image(first), *image(second), *rgb);
  for (uint32_t plane = 0; plane < 3; ++plane) {
    const auto planeOf = [&](const dng_image& each) {
      std::vector<uint16_t> samples(size_t{each.Width()} * each.Height());
      each.Get(*std::make_unique<dng_pixel_buffer>(each.Bounds(), plane, 1, PixelType::kUint16,
                                                   PlanarConfiguration::kPlanar, samples.data()));
      return samples;
    };
    EXPECT_TRUE(planeOf(*negative->Stage1Image()) == planeOf(*rgb)) << plane;
  }
}

TEST(NikonReader, InterlacedFieldsMakeOnePicture) {
  zv_host host;
  // Of an odd height, so that the even field has a row more.
  const Mosaic scene = test::SceneMosaic(3280, 2455, 4095);
  const test::NefFile file = test::MakeNEF(scene, {.fModel = "E8400", .fKind = NefKind::kFields});
  const auto negative = Read(host, file, camera::kNikonCoolpixE8400);
  ASSERT_TRUE(negative);
  EXPECT_TRUE(Stage1(*negative).fSamples == Trimmed(scene, 0, 3280, 2454).fSamples);
  EXPECT_EQ(negative->DefaultCropArea(), dng_rect(1, 5, 2449, 3269));
}

TEST(NikonReader, FilesItCannotReadGiveNothingAndDamagedOnesARefusal) {
  zv_host host;
  const Mosaic scene = test::SceneMosaic(2496, 1648, 600);
  const test::NefOptions lossy{
      .fKind = NefKind::kLossyTable, .fCoding = {.fTable = 0}, .fCurve = NikonReferenceTable(12)};
  const test::NefFile file = test::MakeNEF(scene, lossy);
  // Another make's code is left to the other readers.
  EXPECT_FALSE(Read(host, file, camera::kKodakZ990));
  // A file of a camera that the reader knows is damaged where its maker note has no curve block, or its raw data are
  // narrower or shorter than the camera's frame.
  EXPECT_RAISES(kErrorBadFormat,
                Read(host, file, camera::kNikonD2H, [](zv_shared& shared) { shared.fNikon.fLinearization = {}; }));
  EXPECT_RAISES(kErrorBadFormat,
                Read(host, test::MakeNEF(test::SceneMosaic(2480, 1648, 600), lossy), camera::kNikonD2H));
  EXPECT_RAISES(kErrorBadFormat,
                Read(host, test::MakeNEF(test::SceneMosaic(2496, 1600, 600), lossy), camera::kNikonD2H));
  const test::NefOptions d3{.fModel = "NIKON D3", .fKind = NefKind::kUncompressed, .fCoding = {.fBits = 14}};
  EXPECT_RAISES(kErrorBadFormat, Read(host, test::MakeNEF(test::SceneMosaic(2800, 1860, 600), d3), camera::kNikonD3));
  // Wider than any picture may be, before anything is made for it.
  const test::NefFile wide = test::MakeNEF(test::SceneMosaic(70000, 1, 600), lossy);
  EXPECT_RAISES(kErrorUnsupportedSize, Read(host, wide, camera::kNikonD2H));

  // A resample crop that reaches past the raw data, or is empty.
  const test::NefFile d5 = test::MakeNEF(test::SceneMosaic(4800, 2700, 4095),
                                         {.fModel = "NIKON D5", .fKind = NefKind::kLossless, .fCoding = {.fTable = 2}});
  const auto crop = [](std::array<uint32_t, 6> values) {
    return [values](zv_shared& shared) { shared.fNikon.fResampleCrop = values; };
  };
  EXPECT_TRUE(Read(host, d5, camera::kNikonD5, crop({8, 8, 4000, 2600, 3000, 2000})));
  EXPECT_RAISES(kErrorBadFormat, Read(host, d5, camera::kNikonD5, crop({8, 8, 4800, 2600, 3000, 2000})));
  EXPECT_RAISES(kErrorBadFormat, Read(host, d5, camera::kNikonD5, crop({1000, 8, 4000, 2600, 3000, 2000})));
  EXPECT_RAISES(kErrorBadFormat, Read(host, d5, camera::kNikonD5, crop({8, 8, 4000, 2600, 0, 2000})));
}

/// The TIFF layer reads a directory's strips from a window that holds them, and refuses strips outside the file.
TEST(NikonReader, ReadsItsStripsFromAWindowWithinTheFile) {
  zv_host host;
  const Mosaic scene = test::SceneMosaic(64, 16, 4095);
  const test::NefFile file =
      test::MakeNEF(scene, {.fModel = "NIKON D3", .fKind = NefKind::kUncompressed, .fCoding = {.fBits = 14}});
  dng_stream stream(file.fBytes);
  zv_info info;
  info.Parse(host, stream);
  info.PostParse(host);
  const dng_ifd* raw = nullptr;
  for (const auto& ifd : info.fIFD) {
    if (ifd->fNewSubFileType == kSubFileMainImage) raw = ifd.get();
  }
  ASSERT_TRUE(raw);
  auto strips = raw->Clone();
  strips->fBitsPerSample[0] = 16;
  const uint64_t bytes = uint64_t{64} * 16 * 2;
  // The fixture keeps more of the file after its strips.
  ASSERT_GT(stream.Length(), strips->fTileOffset[0] + bytes);

  auto image = host.Make_dng_image(dng_rect::OfSize(16, 64), 1, PixelType::kUint16);
  ReadImageWithin(host, stream, *strips, *image);
  Mosaic read{64, 16, std::vector<uint16_t>(size_t{64} * 16)};
  dng_pixel_buffer buffer(image->Bounds(), 0, 1, PixelType::kUint16, PlanarConfiguration::kPlanar,
                          read.fSamples.data());
  image->Get(buffer);
  EXPECT_TRUE(read.fSamples == file.fSamples.fSamples);

  // A strip that runs a byte past the file, or begins at its end, is refused before anything is read.
  strips->fTileOffset[0] = stream.Length() - bytes + 1;
  EXPECT_RAISES(kErrorBadFormat, ReadImageWithin(host, stream, *strips, *image));
  strips->fTileOffset[0] = stream.Length();
  EXPECT_RAISES(kErrorBadFormat, ReadImageWithin(host, stream, *strips, *image));
}

/// The white of the shot: the multipliers of tag 0x000C before the colour-balance record, and either before the
/// preset that the white balance's text names. The D1 stores its data balanced by those multipliers, which are then
/// its analog balance, and the four-colour COOLPIXes, whose mosaic has no red or blue for them, keep the preset; alike
/// whether the pixels are read or not.
TEST(NikonReader, TakesTheShotsWhiteFromItsMultipliersBeforeItsPreset) {
  const auto levels = [](test::TiffDirectory& note) { note.Set(0x000C, kTypeRational, {1.98, 1.29, 1, 1}); };
  const auto text = [](test::TiffDirectory& note) { note.SetText(0x0005, "INCANDESCENT"); };
  // A colour-balance record of the D2H's layout, in the note's byte order: red, green, green and blue levels of
  // 512, 256, 256 and 400 at byte 10.
  const auto record = [](test::TiffDirectory& note) {
    note.SetBytes(0x0097, kTypeUndefined, {'0', '1', '0', '2', 0, 0, 0, 0, 0, 0, 2, 0, 1, 0, 1, 0, 1, 0x90});
  };
  struct Case {
    const char* fName;
    const char* fModel;
    std::vector<std::function<void(test::TiffDirectory&)>> fEntries;
    std::vector<double> fNeutral;        ///< Empty where the preset gives the white.
    std::vector<double> fAnalogBalance;  ///< Over green; empty for none.
  };
  const std::vector<double> multipliers = {1.98, 1, 1.29};
  const Case cases[] = {
      {"multipliers and preset", "NIKON D2H", {levels, text, record}, {1 / 1.98, 1, 1 / 1.29}},
      {"colour balance and preset", "NIKON D2H", {text, record}, {0.5, 1, 0.64}},
      {"preset alone", "NIKON D2H", {text}, {}},
      {"D1", "NIKON D1", {levels}, {1, 1, 1}, multipliers},
      {"D1H", "NIKON D1H", {levels, text}, {1, 1, 1}, multipliers},
      {"four colours", "E5700", {levels, text}, {}},
  };
  const Mosaic scene = test::SceneMosaic(2496, 1648, 600);
  for (const Case& c : cases) {
    const auto note = [&c](test::TiffDirectory& directory) {
      for (const auto& entry : c.fEntries) entry(directory);
    };
    const bool fourColours = std::string_view(c.fModel) == "E5700";
    test::NefOptions options = {.fModel = c.fModel,
                                .fKind = NefKind::kLossyTable,
                                .fCoding = {.fTable = 0},
                                .fCurve = NikonReferenceTable(12),
                                .fNote = note};
    if (fourColours) options = {.fModel = c.fModel, .fKind = NefKind::kFields, .fNote = note};
    const test::NefFile file = test::MakeNEF(fourColours ? test::SceneMosaic(2576, 1924, 600) : scene, options);
    for (const bool pixels : {true, false}) {
      SCOPED_TRACE(std::string(c.fName) + (pixels ? "" : ", without pixels"));
      zv_host host;
      host.SetNeedsImage(pixels);
      dng_stream stream(file.fBytes);
      const auto negative = ReadNegative(host, stream);
      ASSERT_EQ(negative->ColorChannels(), fourColours ? 4u : 3u);
      const dng_vector& neutral = negative->CameraNeutral();
      if (c.fNeutral.empty()) {
        EXPECT_TRUE(neutral.IsEmpty());
        const dng_xy_coord white = negative->CameraWhiteXY();
        const dng_xy_coord tungsten = WhiteBalancePresetXY(WhiteBalanceMode::kTungsten);
        EXPECT_NEAR(white.x, tungsten.x, 1e-6);
        EXPECT_NEAR(white.y, tungsten.y, 1e-6);
      } else {
        ASSERT_EQ(neutral.Count(), 3u);
        for (uint32_t i = 0; i < 3; ++i) EXPECT_NEAR(neutral[i] / neutral[1], c.fNeutral[i], 1e-4) << i;
      }
      // The negative keeps the balance scaled; only its ratios count.
      for (uint32_t i = 0; i < 3; ++i) {
        const double expected = c.fAnalogBalance.empty() ? 1 : c.fAnalogBalance[i];
        EXPECT_NEAR(negative->AnalogBalance(i) / negative->AnalogBalance(1), expected, 1e-4) << i;
      }
    }
  }
}

}  // namespace

namespace {

/// Files as a D4S writes them, whose maker note names them small raws (its compression 8): the reader reads a small
/// raw of the layout and sizes that it knows, and refuses by name one that it does not, where the file holds raw data.
TEST(NikonReader, ReadsTheSmallRawsThatItKnowsAndRefusesTheOthersByName) {
  const auto small = [](test::TiffDirectory& note) { note.Set(0x0093, kTypeShort, {8}); };
  const auto fullColour = [](test::TiffDirectory& raw) {
    raw.Set(kTagPhotometricInterpretation, kTypeShort, {kPhotometricLinearRaw})
        .Set(kTagSamplesPerPixel, kTypeShort, {3})
        .Set(kTagBitsPerSample, kTypeShort, {16, 16, 16});
  };
  // 16-bit words of 24 x 8 samples are the bytes of a picture of 16 x 8 pixels in 8-bit RGB.
  const auto picture = [](test::TiffDirectory& raw) {
    raw.Set(kTagImageWidth, kTypeLong, {16})
        .Set(kTagPhotometricInterpretation, kTypeShort, {kPhotometricRGB})
        .Set(kTagSamplesPerPixel, kTypeShort, {3})
        .Set(kTagBitsPerSample, kTypeShort, {8, 8, 8})
        .Set(kTagCompression, kTypeShort, {kCompressionNone})
        .Remove(kTagCFARepeatPatternDim)
        .Remove(kTagCFAPattern);
  };
  const Mosaic second = test::SceneMosaic(1600, 12, 4095, 3);
  const test::NefOptions packed{.fModel = "NIKON D4S", .fKind = NefKind::kPacked12, .fSecond = &second, .fNote = small};
  const Mosaic narrowSecond = test::SceneMosaic(1592, 12, 4095, 3);
  test::NefOptions narrow = packed;
  narrow.fSecond = &narrowSecond;
  test::NefOptions narrowUnnamed = narrow;
  narrowUnnamed.fNote = nullptr;
  test::NefOptions colour{.fModel = "NIKON D4S", .fKind = NefKind::kUncompressed, .fNote = small, .fRaw = fullColour};
  test::NefOptions coded{.fModel = "NIKON D4S", .fKind = NefKind::kLossless, .fCoding = {.fTable = 2}, .fNote = small};
  test::NefOptions codedUnnamed = coded;
  codedUnnamed.fNote = nullptr;
  test::NefOptions tiff{.fModel = "NIKON D4S", .fKind = NefKind::kUncompressed, .fNote = small, .fRaw = picture};
  struct Case {
    const char* fName;
    test::NefFile fFile;
    dng_error_code fCode;
    const char* fText;
    bool fRaw = false;  ///< Of what is read: whether it is raw data.
  };
  const Case cases[] = {
      {"packed, of a size that it knows", test::MakeNEF(test::SceneMosaic(1600, 12, 4095), packed), kErrorNone, "",
       true},
      {"packed, narrower than any that it knows", test::MakeNEF(test::SceneMosaic(1592, 12, 4095), narrow),
       kErrorUnsupportedRawFormat, "Nikon's small raw files of this layout are not read"},
      {"the same, not named a small raw", test::MakeNEF(test::SceneMosaic(1592, 12, 4095), narrowUnnamed),
       kErrorBadFormat, "not of a size that the camera writes"},
      {"in full colour", test::MakeNEF(test::SceneMosaic(1600, 36, 4095), colour), kErrorUnsupportedRawFormat,
       "Nikon's small raw files of this layout are not read"},
      {"Huffman-coded", test::MakeNEF(test::SceneMosaic(1600, 12, 4095), coded), kErrorUnsupportedRawFormat,
       "Nikon's small raw files of this layout are not read"},
      {"the same, not named a small raw", test::MakeNEF(test::SceneMosaic(1600, 12, 4095), codedUnnamed),
       kErrorBadFormat, "not of the layout that the camera writes"},
      {"a TIFF", test::MakeNEF(test::SceneMosaic(24, 8, 255), tiff), kErrorNone, "", false},
  };
  for (const Case& c : cases) {
    for (const bool pixels : {true, false}) {
      SCOPED_TRACE(std::string(c.fName) + (pixels ? "" : ", without pixels"));
      zv_host host;
      host.SetNeedsImage(pixels);
      dng_stream stream(c.fFile.fBytes);
      try {
        const auto negative = ReadNegative(host, stream);
        EXPECT_EQ(c.fCode, kErrorNone);
        EXPECT_EQ(negative->IsRawOrHEIF(), c.fRaw);
        if (pixels) {
          EXPECT_EQ(negative->FullImage()->Planes(), 3u);
        }
      } catch (const dng_exception& error) {
        EXPECT_EQ(error.ErrorCode(), c.fCode);
        EXPECT_THAT(error.what(), ::testing::HasSubstr(c.fText));
      }
    }
  }
}

}  // namespace
