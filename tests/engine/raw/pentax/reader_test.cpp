#include "raw/pentax/reader.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <optional>

#include "../raw_judge.h"
#include "../reading.h"
#include "foundation/host/engine_host.h"
#include "foundation/image/pixel_buffer.h"
#include "foundation/streams/stream.h"
#include "negative/sensor/linearization_info.h"
#include "negative/sensor/mosaic_info.h"
#include "negative/tiff/engine_ifd.h"
#include "raw/camera_data/camera_codes.h"
#include "raw/pentax/compressed.h"
#include "support/images.h"
#include "support/pef_files.h"
#include "support/raises.h"

namespace {

constexpr uint32_t kWidth = 70;
constexpr uint32_t kHeight = 44;

std::vector<uint16_t> Decoded(const test::Bytes& bytes, uint32_t width, uint32_t height,
                              const zv_pentax_values::Huffman& huffman, uint32_t bits) {
  zv_host host;
  auto image = host.Make_dng_image(dng_rect::OfSize(height, width), 1, PixelType::kUint16);
  ReadPentaxCompressed(host, bytes, huffman, *image, bits);
  std::vector<uint16_t> samples(size_t{width} * height);
  dng_pixel_buffer buffer(image->Bounds(), 0, 1, PixelType::kUint16, PlanarConfiguration::kPlanar, samples.data());
  image->Get(buffer);
  return samples;
}

TEST(ReadPentaxCompressed, DecodesTheBuiltInTableAndTheCamerasCodes) {
  struct Case {
    const char* fName;
    std::optional<test::PentaxCodes> fCodes;
    uint32_t fBits;
  };
  test::PentaxCodes started = test::CameraCodes(1);
  started.fFirstPredictor = 1000;
  const Case cases[] = {{"built-in", std::nullopt, 12},
                        {"camera's 13 codes", test::CameraCodes(1), 12},
                        {"first predictor", started, 12},
                        {"camera's 15 codes", test::CameraCodes(3), 14}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.fName);
    const test::Mosaic mosaic = test::SceneMosaic(67, 41, uint16_t((1 << c.fBits) - 1));
    const test::Bytes bytes = test::EncodePentaxHuffman(mosaic, c.fCodes);
    EXPECT_TRUE(Decoded(bytes, 67, 41, test::PentaxDescription(c.fCodes), c.fBits) == mosaic.fSamples);
  }
}

TEST(ReadPentaxCompressed, RefusesBadDescriptionsAndData) {
  const test::Mosaic mosaic = test::SceneMosaic(16, 8, 4095);
  const test::Bytes bytes = test::EncodePentaxHuffman(mosaic, test::CameraCodes(1));
  const auto decodeWith = [&](auto change) {
    zv_pentax_values::Huffman huffman = test::PentaxDescription(test::CameraCodes(1));
    change(huffman);
    return Decoded(bytes, 16, 8, huffman, 12);
  };
  // A length above 12 would shift the code the wrong way.
  EXPECT_RAISES(kErrorBadFormat, decodeWith([](auto& h) { h.fLengths[12] = 13; }));
  // Two symbols with one code, and a code within another's.
  EXPECT_RAISES(kErrorBadFormat, decodeWith([](auto& h) { h.fCodes[1] = h.fCodes[0]; }));
  EXPECT_RAISES(kErrorBadFormat, decodeWith([](auto& h) {
                  h.fLengths[0] = 1;
                  h.fCodes[0] = 0;
                }));
  // Thirteen codes of 12 bits each take more nodes than the tree has.
  EXPECT_RAISES(kErrorBadFormat, decodeWith([](auto& h) {
                  for (uint32_t j = 0; j < 13; ++j) {
                    h.fLengths[j] = 12;
                    h.fCodes[j] = static_cast<uint16_t>(j * 0x155);
                  }
                }));
  // Bits that lead to no symbol: the camera's codes leave the longest prefix of ones unused.
  const test::Bytes ones(64, 0xFF);
  EXPECT_RAISES(kErrorBadFormat, Decoded(ones, 16, 8, test::PentaxDescription(test::CameraCodes(1)), 12));
  const test::Bytes cut(bytes.begin(), bytes.begin() + 20);
  EXPECT_RAISES(kErrorEndOfFile, Decoded(cut, 16, 8, test::PentaxDescription(test::CameraCodes(1)), 12));
  // Codes and lengths all zero mean the built-in table.
  const test::Bytes builtIn = test::EncodePentaxHuffman(mosaic, std::nullopt);
  zv_pentax_values::Huffman empty;
  empty.fHeader = {0, 1};
  EXPECT_TRUE(Decoded(builtIn, 16, 8, empty, 12) == mosaic.fSamples);
}

void Prepare(zv_info& info, uint32_t code = camera::kPentaxIstD) { test::SharedOf(info).fCameraCode = code; }

test::PefOptions Options(const test::Mosaic& mosaic) {
  test::PefOptions options;
  options.fFrames = {mosaic};
  return options;
}

TEST(ReadPentax, ReadsHuffmanCodedFilesAsLibRawDoes) {
  const test::Mosaic mosaic = test::SceneMosaic(kWidth, kHeight, 4095);
  for (const bool cameraCodes : {false, true}) {
    SCOPED_TRACE(cameraCodes ? "camera's codes" : "built-in table");
    test::PefOptions options = Options(mosaic);
    if (cameraCodes) options.fCodes = test::CameraCodes(1);
    const test::Bytes file = test::MakePEF(options);
    const auto read = test::ReadRaw(file, ReadPentax, [](zv_info& info) { Prepare(info); });
    ASSERT_TRUE(read.fNegative);
    EXPECT_TRUE(read.fSamples == mosaic.fSamples);
    EXPECT_EQ(read.fNegative->DefaultCropArea(), dng_rect(2, 4, kHeight - 2, kWidth - 2));
    EXPECT_EQ(read.fNegative->WhiteLevel(), 4095u);
    const auto* linearization = read.fNegative->GetLinearizationInfo();
    ASSERT_TRUE(linearization);
    EXPECT_EQ(linearization->fBlackLevel[0][1][0], 65);

    // LibRaw decodes only the files that carry their codes.
    if (cameraCodes) {
      const test::JudgedRaw judged = test::LibRawSamples(file);
      EXPECT_EQ(judged.fWidth, kWidth);
      EXPECT_TRUE(judged.fSamples == mosaic.fSamples);
    }
  }
}

TEST(ReadPentax, ReadsEachCodingAtWidthsAndHeightsOfNoWholeGroupAsLibRawDoes) {
  // The codes run on from sample to sample and restart at each row, and the 12-bit packing begins each row afresh:
  // none needs a width or height of whole groups. LibRaw reads no frame of fewer than 22 rows or columns.
  struct Case {
    uint32_t fCode;
    uint32_t fWidth;
    uint32_t fHeight;
    test::PefData fData;
    uint32_t fBits;
    bool fByLibRaw;  ///< LibRaw takes the 12-bit packing for another one.
  };
  const Case cases[] = {
      {camera::kPentaxIstD, 23, 25, test::PefData::kHuffman, 12, true},
      {camera::kPentaxIstD, 255, 27, test::PefData::kHuffman, 12, true},
      {camera::kPentaxIstD, 257, 23, test::PefData::kHuffman, 12, true},
      {camera::kPentaxK5, 4963, 23, test::PefData::kHuffman, 14, true},
      {camera::kPentaxIstD, 1001, 29, test::PefData::kUncompressed, 12, true},
      {camera::kPentaxKS1, 5493, 23, test::PefData::kPacked12, 12, false},
      {camera::kPentaxKS1, 5492, 24, test::PefData::kPacked12, 12, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.fCode << ": " << c.fWidth << " x " << c.fHeight);
    const test::Mosaic mosaic = test::SceneMosaic(c.fWidth, c.fHeight, uint16_t((1u << c.fBits) - 1));
    test::PefOptions options = Options(mosaic);
    options.fData = c.fData;
    options.fCrop = {2, 4, uint16_t(c.fHeight - 1), uint16_t(std::min(c.fWidth - 1, 4900u))};
    if (c.fData == test::PefData::kHuffman) options.fCodes = test::CameraCodes(c.fBits > 12 ? 3 : 1);
    options.fModel = c.fCode == camera::kPentaxIstD ? "PENTAX *ist D"
                     : c.fCode == camera::kPentaxK5 ? "PENTAX K-5"
                                                    : "PENTAX K-S1";
    const test::Bytes file = test::MakePEF(options);
    const auto read = test::ReadRaw(file, ReadPentax, [&](zv_info& info) { Prepare(info, c.fCode); });
    ASSERT_TRUE(read.fNegative);
    EXPECT_TRUE(read.fSamples == mosaic.fSamples);
    if (!c.fByLibRaw) continue;
    const test::JudgedRaw judged = test::LibRawSamples(file);
    EXPECT_EQ(judged.fWidth, c.fWidth);
    EXPECT_TRUE(judged.fSamples == mosaic.fSamples);
  }
}

TEST(ReadPentax, ReadsTheUncompressedLayoutsOfTheModels) {
  struct Case {
    const char* fName;
    uint32_t fCode;
    uint32_t fWidth;
    test::PefData fData;
    uint32_t fWhite;          ///< Recorded.
    uint32_t fExpectedWhite;  ///< Given.
    dng_rect fActive;
  };
  const Case cases[] = {
      {"K-5, a white above the cap", camera::kPentaxK5, 4960, test::PefData::kUncompressed, 16400, 16315,
       dng_rect(0, 0, 12, 4960)},
      {"K-5, no white", camera::kPentaxK5, 4970, test::PefData::kUncompressed, 0, 16315, dng_rect(0, 0, 12, 4960)},
      {"K-5 II, a white below the cap", camera::kPentaxK5II, 4962, test::PefData::kUncompressed, 16000, 16000,
       dng_rect(0, 10, 12, 4960)},
      {"*ist D, PackBits", camera::kPentaxIstD, 40, test::PefData::kPackBits, 0, 4095, dng_rect(0, 0, 12, 40)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.fName);
    const uint32_t height = uint32_t(std::max(c.fActive.b, 12));
    const test::Mosaic mosaic = test::SceneMosaic(c.fWidth, height, 16383);
    test::PefOptions options = Options(mosaic);
    options.fData = c.fData;
    options.fWhite = c.fWhite;
    options.fCrop = {uint16_t(c.fActive.t + 2), uint16_t(c.fActive.l + 4), uint16_t(c.fActive.b - 2),
                     uint16_t(c.fActive.r - 2)};
    const auto read = test::ReadRaw(test::MakePEF(options), ReadPentax, [&](zv_info& info) { Prepare(info, c.fCode); });
    ASSERT_TRUE(read.fNegative);
    EXPECT_TRUE(read.fSamples == mosaic.fSamples);
    EXPECT_EQ(read.fNegative->WhiteLevel(), c.fExpectedWhite);
    EXPECT_EQ(read.fNegative->GetLinearizationInfo()->fActiveArea, c.fActive);
    // The crop is counted from the active area.
    EXPECT_EQ(read.fNegative->DefaultCropArea(), dng_rect(2, 4, c.fActive.H() - 2, c.fActive.W() - 2));
  }
}

TEST(ReadPentax, UnpacksTheTwelveBitSamplesOfTheKS1) {
  constexpr uint32_t width = 5492;
  const test::Mosaic mosaic = test::SceneMosaic(width, 6, 4095);
  test::PefOptions options = Options(mosaic);
  options.fData = test::PefData::kPacked12;
  options.fCrop = {0, 0, 6, 5491};
  const auto read =
      test::ReadRaw(test::MakePEF(options), ReadPentax, [](zv_info& info) { Prepare(info, camera::kPentaxKS1); });
  ASSERT_TRUE(read.fNegative);
  EXPECT_TRUE(read.fSamples == mosaic.fSamples);
}

TEST(ReadPentax, MergesTheFourFramesOfAPixelShiftCapture) {
  std::vector<test::Mosaic> frames;
  for (uint32_t f = 0; f < 4; ++f) frames.push_back(test::SceneMosaic(kWidth, kHeight, 4095, 10 + f));
  for (const test::PefData data : {test::PefData::kHuffman, test::PefData::kUncompressed}) {
    SCOPED_TRACE(data == test::PefData::kHuffman ? "Huffman" : "uncompressed");
    test::PefOptions options = Options(frames[0]);
    options.fFrames = frames;
    options.fData = data;
    options.fCodes = test::CameraCodes(1);
    const test::Bytes file = test::MakePEF(options);
    zv_host host;
    const auto read = test::ReadRaw(file, ReadPentax, [](zv_info& info) { Prepare(info); }, &host);
    ASSERT_TRUE(read.fNegative);
    ASSERT_EQ(read.fNegative->Stage1Image()->Planes(), 3u);
    EXPECT_FALSE(read.fNegative->GetMosaicInfo() && read.fNegative->GetMosaicInfo()->IsColorFilterArray());
    const test::Pixels merged(*read.fNegative->Stage1Image());
    // The frame that saw each colour, one row or column on, repeating the last.
    const auto seen = [&](uint32_t f, uint32_t row, uint32_t col) {
      const uint32_t r = std::min(row + (f == 1 || f == 2 ? 1 : 0), kHeight - 1);
      const uint32_t c = std::min(col + (f == 2 || f == 3 ? 1 : 0), kWidth - 1);
      return int32_t{frames[f].At(r, c)};
    };
    bool same = true;
    for (uint32_t row = 0; row < kHeight; ++row) {
      for (uint32_t col = 0; col < kWidth; ++col) {
        const uint32_t red = (row & 1) != 0 ? ((col & 1) != 0 ? 2 : 1) : ((col & 1) != 0 ? 3 : 0);
        const int32_t green = (seen((red + 1) % 4, row, col) + seen((red + 3) % 4, row, col)) / 2;
        same = same && merged.Level16(int32_t(row), int32_t(col), 0) == seen(red, row, col) &&
               merged.Level16(int32_t(row), int32_t(col), 1) == green &&
               merged.Level16(int32_t(row), int32_t(col), 2) == seen((red + 2) % 4, row, col);
      }
    }
    EXPECT_TRUE(same);
    // LibRaw reads the first frame alone.
    if (data == test::PefData::kHuffman) {
      EXPECT_TRUE(test::LibRawSamples(file).fSamples == frames[0].fSamples);
    }
  }
}

TEST(ReadPentax, GivesAPixelShiftTheColoursOfTheBodysMosaic) {
  // A red patch on a blue field, of rows repeating every four, photographed by four frames of the body's mosaic, each
  // moved as the sensor moves: the merge must give back the scene, as a single frame's mosaic of the body says.
  // The K-3 II's mosaic starts with red at its active area's corner, as that of every body that shifts does; a K-5's
  // file that claims a shift has blue there; the 645D's active area, from whose corner the mosaic is counted, starts
  // on an odd row.
  struct Case {
    const char* fModel;
    uint32_t fCode;
    uint32_t fWidth;
    uint32_t fHeight;
    std::array<uint16_t, 4> fCrop;  ///< Within the active area.
  };
  const Case cases[] = {{"PENTAX K-3 II", camera::kPentaxK3II, 6038, 4028, {6, 12, 4026, 6036}},
                        {"PENTAX K-5", camera::kPentaxK5, 4960, 8, {2, 4, 6, 4958}},
                        {"PENTAX 645D", camera::kPentax645D, 7376, 5531, {31, 50, 5529, 7374}}};
  constexpr uint32_t kPeriod = 4;
  using RGB = std::array<uint16_t, 3>;
  const auto scene = [](uint32_t row, uint32_t col, uint32_t width) {
    const bool patch = row % kPeriod < kPeriod / 2 && col >= width / 3 && col < 2 * width / 3;
    return patch ? RGB{3000, 500, 100} : RGB{100, 500, 3000};
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.fModel);
    test::PefOptions options;
    options.fModel = c.fModel;
    options.fCodes = test::CameraCodes(3);
    options.fRepeatToHeight = c.fHeight;
    options.fCrop = c.fCrop;
    const auto prepare = [&](zv_info& info) { Prepare(info, c.fCode); };
    options.fFrames = {test::Mosaic{c.fWidth, kPeriod, std::vector<uint16_t>(size_t{c.fWidth} * kPeriod)}};
    const auto single = test::ReadRaw(test::MakePEF(options), ReadPentax, prepare);
    ASSERT_TRUE(single.fNegative);
    const dng_mosaic_info& mosaic = *single.fNegative->GetMosaicInfo();
    const dng_point origin = single.fNegative->GetLinearizationInfo()->fActiveArea.TL();
    const auto colourAt = [&](uint32_t row, uint32_t col) {
      return mosaic.fCFAPattern[(int32_t(row) - origin.v) & 1][(int32_t(col) - origin.h) & 1];
    };

    // Frame f saw the scene moved by its offset: f1 one row down, f2 one down and right, f3 one right. The coded rows
    // begin at the codes' first predictor, which spoils the first two columns of the merge.
    constexpr std::array<std::array<uint32_t, 2>, 4> kOffsets = {{{0, 0}, {1, 0}, {1, 1}, {0, 1}}};
    options.fFrames.clear();
    for (const auto& [down, right] : kOffsets) {
      test::Mosaic frame{c.fWidth, kPeriod, std::vector<uint16_t>(size_t{c.fWidth} * kPeriod)};
      for (uint32_t row = 0; row < kPeriod; ++row) {
        for (uint32_t col = 2; col < c.fWidth; ++col) {
          frame.fSamples[size_t{row} * c.fWidth + col] =
              scene((row + kPeriod - down) % kPeriod, col - right, c.fWidth)[colourAt(row, col)];
        }
      }
      options.fFrames.push_back(frame);
    }
    const auto read = test::ReadRaw(test::MakePEF(options), ReadPentax, prepare);
    ASSERT_TRUE(read.fNegative);
    const dng_image& merged = *read.fNegative->Stage1Image();
    ASSERT_EQ(merged.Planes(), 3u);
    // Rows from the top and from above the last, which repeats its neighbours.
    for (const int32_t top : {0, int32_t(c.fHeight - 1 - kPeriod)}) {
      const dng_rect area(top, 0, top + int32_t(kPeriod), int32_t(c.fWidth) - 1);
      std::vector<uint16_t> samples(size_t{3} * area.W() * area.H());
      dng_pixel_buffer buffer(area, 0, 3, PixelType::kUint16, PlanarConfiguration::kInterleaved, samples.data());
      merged.Get(buffer);
      size_t wrong = 0;
      for (int32_t row = area.t; row < area.b; ++row) {
        for (int32_t col = 2; col < area.r; ++col) {
          const uint16_t* pixel = &samples[3 * (size_t(row - area.t) * area.W() + size_t(col))];
          wrong += RGB{pixel[0], pixel[1], pixel[2]} != scene(uint32_t(row), uint32_t(col), c.fWidth);
        }
      }
      EXPECT_EQ(wrong, 0u) << "from row " << top;
    }
  }
}

TEST(ReadPentax, RefusesFramesOfUnequalSizes) {
  std::vector<test::Mosaic> frames(4, test::SceneMosaic(kWidth, kHeight, 4095));
  test::PefOptions options = Options(frames[0]);
  options.fFrames = frames;
  options.fFrames[3] = test::SceneMosaic(kWidth + 2, kHeight, 4095);
  EXPECT_RAISES(kErrorBadFormat, test::ReadRaw(test::MakePEF(options), ReadPentax, [](zv_info& i) { Prepare(i); }));
}

TEST(ReadPentax, TakesOnlyPentaxMosaicsAndCallsThoseWhoseCropDoesNotFitDamaged) {
  const test::Mosaic mosaic = test::SceneMosaic(kWidth, kHeight, 4095);
  const auto readsWith = [&](auto change, uint32_t code = camera::kPentaxIstD) {
    test::PefOptions options = Options(mosaic);
    change(options);
    return test::ReadRaw(test::MakePEF(options), ReadPentax, [&](zv_info& info) { Prepare(info, code); }).fNegative !=
           nullptr;
  };
  const auto same = [](test::PefOptions&) {};
  EXPECT_TRUE(readsWith(same));
  EXPECT_TRUE(readsWith(same, camera::kSamsungGX1S));
  EXPECT_FALSE(readsWith(same, camera::kOlympusE10));
  EXPECT_RAISES(kErrorBadFormat, readsWith([](test::PefOptions& o) { o.fCrop = {10, 10, 10, 20}; }));
  EXPECT_RAISES(kErrorBadFormat, readsWith([](test::PefOptions& o) { o.fCrop = {0, 0, kHeight, kWidth + 1}; }));
  // A K10D's active area is wider than this raw.
  EXPECT_RAISES(kErrorBadFormat, readsWith(same, camera::kPentaxK10D));
}

TEST(ReadPentax, PlacesTheCropThatAK3IIRecords) {
  // Only the description is read, of a raw that claims the camera's 6080 x 4032.
  test::PefOptions options = Options(test::SceneMosaic(16, 8, 4095));
  options.fClaimedWidth = 6080;
  options.fClaimedHeight = 4032;
  options.fBigEndian = false;
  options.fCrop = {16, 16, 16 + 4000, 16 + 6016};
  options.fDynamicRange = true;
  const test::Bytes file = test::MakePEF(options);
  // The camera's entry, eight bytes of no type: left 16, top 16, and the 6016 x 4000 of its JPEG.
  const test::Bytes entry = {0x3e, 0x02, 0x07, 0x00, 0x08, 0x00, 0x00, 0x00};
  const test::Bytes crop = {0x10, 0x00, 0x10, 0x00, 0x80, 0x17, 0xa0, 0x0f};
  ASSERT_FALSE(std::ranges::search(file, entry).empty());
  ASSERT_FALSE(std::ranges::search(file, crop).empty());
  zv_host host;
  host.SetNeedsImage(false);
  const auto read = test::ReadRaw(file, ReadPentax, [](zv_info& info) { Prepare(info, camera::kPentaxK3II); }, &host);
  ASSERT_TRUE(read.fNegative);
  // Counted from the active area, which begins at row 4 and column 10.
  EXPECT_EQ(read.fNegative->DefaultCropArea(), dng_rect(12, 6, 12 + 4000, 6 + 6016));
  // Highlight correction, the first of the four bytes of the range expansion, is a stop more exposure.
  EXPECT_EQ(read.fNegative->BaselineExposure(), 1);
}

TEST(ReadPentax, TakesTheActiveAreaOnlyWhereTheMakerNoteHasNoCropEntry) {
  // A K-3 II's PEF, whose note holds the crop as the camera writes it: eight bytes of no type, left 16, top 16, and the
  // 6016 x 4000 of its JPEG, at an offset in the file. Each case changes that entry's code, type, count or offset, or
  // its bytes.
  test::PefOptions options = Options(test::SceneMosaic(16, 8, 4095));
  options.fClaimedWidth = 6080;
  options.fClaimedHeight = 4032;
  options.fBigEndian = false;
  options.fCrop = {16, 16, 16 + 4000, 16 + 6016};
  const test::Bytes file = test::MakePEF(options);
  const test::Bytes entry = {0x3e, 0x02, 0x07, 0x00, 0x08, 0x00, 0x00, 0x00};
  const test::Bytes crop = {0x10, 0x00, 0x10, 0x00, 0x80, 0x17, 0xa0, 0x0f};
  const auto at = [&](const test::Bytes& bytes) {
    return size_t(std::ranges::search(file, bytes).begin() - file.begin());
  };
  const size_t place = at(entry);
  ASSERT_LT(place, file.size());
  ASSERT_LT(at(crop), file.size());
  const auto put16 = [](test::Bytes& bytes, size_t offset, uint32_t value) {
    bytes[offset] = uint8_t(value);
    bytes[offset + 1] = uint8_t(value >> 8);
  };
  const auto put32 = [&](test::Bytes& bytes, size_t offset, uint32_t value) {
    put16(bytes, offset, value & 0xFFFF);
    put16(bytes, offset + 2, value >> 16);
  };
  const auto changed = [&](std::function<void(test::Bytes&)> change) {
    test::Bytes bytes = file;
    change(bytes);
    return bytes;
  };
  const auto retyped = [&](uint32_t type, uint32_t count) {
    return changed([&, type, count](test::Bytes& bytes) {
      put16(bytes, place + 2, type);
      put32(bytes, place + 4, count);
    });
  };
  // Counted from the active area, which begins at row 4 and column 10 and ends at row 4028 and column 6038.
  const dng_rect recorded(12, 6, 12 + 4000, 6 + 6016);
  const dng_rect active(0, 0, 4024, 6028);
  constexpr const char* kDamaged = "The maker note's crop is damaged";
  struct Case {
    const char* fName;
    test::Bytes fFile;
    std::optional<dng_rect> fCrop;  ///< None where the file is refused.
    const char* fText = "";
  };
  const Case cases[] = {
      {"as the camera writes it", file, recorded},
      {"as four numbers of its type", retyped(kTypeShort, 4), recorded},
      {"absent, as the older bodies leave it", changed([&](test::Bytes& b) { put16(b, place, 0x023D); }), active},
      {"four zeros", changed([&](test::Bytes& b) { std::fill_n(b.begin() + ptrdiff_t(at(crop)), 8, 0); }), std::nullopt,
       "The maker note gives an empty crop"},
      {"past the file", changed([&](test::Bytes& b) { put32(b, place + 8, 0xFFFFFF00); }), std::nullopt, kDamaged},
      {"of a count too large for the file", retyped(kTypeUndefined, 0x7FFFFFF8), std::nullopt, kDamaged},
      {"of two numbers", retyped(kTypeShort, 2), std::nullopt, kDamaged},
      {"of five numbers", retyped(kTypeShort, 5), std::nullopt, kDamaged},
      {"of ten bytes", retyped(kTypeUndefined, 10), std::nullopt, kDamaged},
      {"of no bytes", retyped(kTypeUndefined, 0), std::nullopt, kDamaged},
      {"of six bytes", retyped(kTypeUndefined, 6), std::nullopt, kDamaged},
      {"of 32-bit numbers", retyped(kTypeLong, 2), std::nullopt, kDamaged},
      {"of text", retyped(kTypeAscii, 8), std::nullopt, kDamaged},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.fName);
    zv_host host;
    host.SetNeedsImage(false);
    const auto read = [&] {
      return test::ReadRaw(c.fFile, ReadPentax, [](zv_info& info) { Prepare(info, camera::kPentaxK3II); }, &host);
    };
    if (c.fCrop) {
      const auto opened = read();
      ASSERT_TRUE(opened.fNegative);
      EXPECT_EQ(opened.fNegative->DefaultCropArea(), *c.fCrop);
      continue;
    }
    try {
      read();
      ADD_FAILURE() << "opened";
    } catch (const dng_exception& error) {
      EXPECT_EQ(error.ErrorCode(), kErrorBadFormat);
      EXPECT_THAT(error.what(), testing::HasSubstr(c.fText));
    }
  }
}

TEST(ReadPentax, PlacesTheK1CropAndSetsTheExposureOfItsRangeAndSpeeds) {
  // Only the description is read: the directory may claim the size of the camera's raw.
  const auto read = [](uint32_t code, uint32_t width, bool range, uint32_t iso) {
    test::PefOptions options = Options(test::SceneMosaic(16, 8, 4095));
    options.fClaimedWidth = width;
    options.fClaimedHeight = 4952;
    options.fDynamicRange = range;
    options.fCrop = {30, 60, 3200, 4800};
    zv_host host;
    host.SetNeedsImage(false);
    // Above what the EXIF record's 16 bits hold.
    const auto prepare = [&](zv_info& info) {
      Prepare(info, code);
      info.fExif->fISOSpeedRatings[0] = iso;
    };
    return test::ReadRaw(test::MakePEF(options), ReadPentax, prepare, &host).fNegative;
  };
  struct Case {
    uint32_t fCode;
    uint32_t fWidth;
    bool fRange;
    uint32_t fISO;
    double fBaseline;
  };
  const Case cases[] = {{camera::kPentaxK1, 7392, true, 100, 1},        {camera::kPentaxK1, 7392, false, 102400, -0.5},
                        {camera::kPentaxK1, 4820, true, 204800, 0},     {camera::kPentaxKP, 6090, false, 3200, 0},
                        {camera::kPentaxKP, 6090, false, 25600, -0.33}, {camera::kPentaxKP, 6090, true, 51200, 0},
                        {camera::kPentaxIstD, 4820, true, 100, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.fCode << " at ISO " << c.fISO);
    const auto negative = read(c.fCode, c.fWidth, c.fRange, c.fISO);
    ASSERT_TRUE(negative);
    EXPECT_NEAR(negative->BaselineExposure(), c.fBaseline, 1e-9);
  }
  // The crop is counted from the active area that the width chooses.
  EXPECT_EQ(read(camera::kPentaxK1, 7392, false, 100)->DefaultCropArea(), dng_rect(12, 54, 3182, 4794));
  EXPECT_EQ(read(camera::kPentaxK1, 4820, false, 100)->DefaultCropArea(), dng_rect(2, 46, 3172, 4786));
}

}  // namespace
