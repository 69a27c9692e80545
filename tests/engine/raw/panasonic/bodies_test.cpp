// Every body of the Panasonic table at the sizes that the table gives it, in each coding that the reader takes for
// it, written by the tests' encoders and read beside LibRaw.

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <tuple>
#include <vector>

#include "../raw_judge.h"
#include "../reading.h"
#include "foundation/host/engine_host.h"
#include "raw/camera_data/camera_codes.h"
#include "raw/camera_data/panasonic_bodies.h"
#include "raw/panasonic/reader.h"
#include "support/rw2_files.h"
#include "support/sensor_mosaics.h"

namespace {

enum class Coding { kClassic, kBlocks, kPacked12, kPacked14, kOlderPacked12, kOlderWords };

const char* NameOf(Coding coding) {
  switch (coding) {
    case Coding::kClassic: return "classic";
    case Coding::kBlocks: return "blocks";
    case Coding::kPacked12: return "packed 12-bit";
    case Coding::kPacked14: return "packed 14-bit";
    case Coding::kOlderPacked12: return "older packed 12-bit";
    case Coding::kOlderWords: return "older 16-bit words";
  }
  return "";
}

uint32_t RawFormatOf(Coding coding) {
  if (coding == Coding::kClassic) return 4;
  return coding == Coding::kBlocks ? 3 : 5;
}

/// The rows of a sensor whose width alone the table gives: no check of the reader's, and nothing of a coding, depends
/// on its height there, so a few bands' worth, odd, keep the decoding light.
constexpr uint32_t kRowsOfAWidthAlone = 37;

/// The DMC-LX100's rules name the sizes of its pictures; its files hold frames of whole groups of 14 around them.
constexpr std::pair<uint32_t, uint32_t> kLX100Frames[] = {{4144, 3104}, {4368, 2872}, {4592, 2536}, {3248, 3104}};

std::vector<std::pair<uint32_t, uint32_t>> SizesOf(const zv_panasonic_body& body) {
  if (body.fCode == camera::kPanasonicDMCLX100) return {std::begin(kLX100Frames), std::end(kLX100Frames)};
  std::vector<std::pair<uint32_t, uint32_t>> sizes;
  if (body.fOnlySizes[0].fWidth != 0) {
    for (const PanasonicSensorSize& size : body.fOnlySizes) {
      if (size.fWidth == 0) continue;
      sizes.emplace_back(size.fWidth, size.fLowest);
      sizes.emplace_back(size.fWidth, size.fHighest);
    }
  } else {
    for (const PanasonicSizeRule& rule : body.fRules) {
      if (rule.fWidth == PanasonicSizeRule::kAnyWidth) continue;
      bool listed = false;
      for (const uint32_t height : rule.fHeights) {
        if (height == 0) continue;
        sizes.emplace_back(rule.fWidth, height);
        listed = true;
      }
      if (!listed) sizes.emplace_back(rule.fWidth, kRowsOfAWidthAlone);
    }
  }
  std::ranges::sort(sizes);
  const auto repeated = std::ranges::unique(sizes);
  sizes.erase(repeated.begin(), repeated.end());
  return sizes;
}

std::vector<Coding> CodingsOf(const zv_panasonic_body& body) {
  if (body.fOlder) return {(body.fLayout & kPacked12) != 0 ? Coding::kOlderPacked12 : Coding::kOlderWords};
  return {Coding::kClassic, Coding::kBlocks, Coding::kPacked12, Coding::kPacked14};
}

struct Case {
  const zv_panasonic_body* fBody = nullptr;  ///< The first of the bodies, whose make and model the file names.
  std::string fBodies;
};

struct Encoded {
  test::Bytes fData;
  test::Mosaic fDecoded;
};

Encoded Encode(Coding coding, const test::Mosaic& mosaic) {
  switch (coding) {
    case Coding::kClassic: {
      test::CodedMosaic coded = test::EncodePanasonicClassic(mosaic);
      return {std::move(coded.fBytes), std::move(coded.fDecoded)};
    }
    case Coding::kBlocks: {
      test::CodedMosaic coded = test::EncodePanasonicBlocks(mosaic);
      return {std::move(coded.fBytes), std::move(coded.fDecoded)};
    }
    case Coding::kPacked12: return {test::EncodePanasonicPacked(mosaic, 12), mosaic};
    case Coding::kPacked14: return {test::EncodePanasonicPacked(mosaic, 14), mosaic};
    case Coding::kOlderPacked12: return {test::EncodePacked12Blocks(mosaic), mosaic};
    case Coding::kOlderWords: {
      // Twelve bits at the top of each little-endian word.
      test::Bytes words;
      for (const uint16_t sample : mosaic.fSamples) {
        words.insert(words.end(), {uint8_t(sample << 4), uint8_t(sample >> 4)});
      }
      return {std::move(words), mosaic};
    }
  }
  return {};
}

/// Rows that repeat a band of the mosaic, which is coded once: the sensors' sizes make coding every row slow in the
/// checked builds. The band's rows are even, so its mosaic goes on, and no multiple of the decoders' 16-row bands.
constexpr uint32_t kBandRows = 46;

Encoded EncodeRepeating(Coding coding, const test::Mosaic& band, uint32_t height) {
  if (band.fHeight == height) return Encode(coding, band);
  if (coding == Coding::kClassic) {
    test::CodedMosaic coded = test::EncodePanasonicClassicRepeating(band, height);
    return {std::move(coded.fBytes), std::move(coded.fDecoded)};
  }
  // The other layouts that whole sensors are written in give each row bytes of its own.
  Encoded coded = Encode(coding, band);
  return {test::RepeatBand(test::BandOfRows(std::move(coded.fData), band.fHeight), height),
          test::RepeatBand(coded.fDecoded, height)};
}

/// LibRaw reads format 3 with the classic coding, and a classic row that no group of 14 divides as running on into
/// the next row's first group.
bool LibRawReadsAlike(Coding coding, uint32_t width) {
  switch (coding) {
    case Coding::kClassic: return width % 14 == 0;
    case Coding::kBlocks: return false;
    default: return true;
  }
}

/// LibRaw takes the DMC-FZ18's frame of 3330 x 2479 for one of 2483 rows, and refuses its file for the rows that it
/// lacks.
constexpr std::pair<uint32_t, uint32_t> kLibRawTallerFrame = {3330, 2479};

/// Where the table's trim keeps the sensor, for a border that the model's shifts leave within it.
dng_rect TrimOf(const zv_panasonic_body& body, uint32_t width, uint32_t height) {
  zv_panasonic_values values;
  values.fSensorWidth = width;
  values.fSensorHeight = height;
  values.fSensorBorder = {0, 0, 1, 1};
  const auto layout = PanasonicLayout(body.fCode, values);
  return layout ? layout->fTrim : dng_rect();
}

TEST(PanasonicBodies, EveryBodyOpensAtItsSizesInEachCodingAsLibRawReadsIt) {
  std::map<std::tuple<uint32_t, uint32_t, Coding>, Case> cases;
  for (const zv_panasonic_body& body : PanasonicBodies()) {
    for (const auto& [width, height] : SizesOf(body)) {
      for (const Coding coding : CodingsOf(body)) {
        // Whole sensors in the classic coding and the older bodies' layouts; the later codings, whose checks depend
        // on the width and on whole blocks, which a few rows hold as well as a sensor, at a few rows.
        const bool fewRows =
            coding != Coding::kClassic && coding != Coding::kOlderPacked12 && coding != Coding::kOlderWords;
        Case& c = cases[{width, fewRows ? std::min(height, kRowsOfAWidthAlone) : height, coding}];
        if (!c.fBody) c.fBody = &body;
        c.fBodies += (c.fBodies.empty() ? "" : ", ") + std::string(body.fModel);
      }
    }
  }
  // The decoders know nothing of a sensor's height but its bytes: each width of a coding is decoded at its tallest,
  // and its other heights, which decide the trim and the crop, are opened without their pixels.
  std::map<std::pair<uint32_t, Coding>, uint32_t> tallest;
  for (const auto& [key, c] : cases) {
    uint32_t& rows = tallest[{std::get<0>(key), std::get<2>(key)}];
    rows = std::max(rows, std::get<1>(key));
  }
  for (const auto& [key, c] : cases) {
    const auto& [width, height, coding] = key;
    const zv_panasonic_body& body = *c.fBody;
    const bool decoded = tallest[{width, coding}] == height;
    SCOPED_TRACE(std::string(NameOf(coding)) + " " + std::to_string(width) + " x " + std::to_string(height) + ": " +
                 c.fBodies);
    const dng_rect trim = TrimOf(body, width, height);
    ASSERT_FALSE(trim.IsEmpty());
    const uint32_t bits = coding == Coding::kPacked14 ? 14 : 12;
    // A file that is opened without its pixels needs none.
    const Encoded encoded =
        decoded
            ? EncodeRepeating(coding, test::StepMosaic(width, std::min(height, kBandRows), (1u << bits) - 1), height)
            : Encoded{};
    // Within the trim, far enough in for every shift that a model gives its border.
    constexpr int32_t kInset = 8;
    const auto edge = [](int32_t value) { return static_cast<uint32_t>(value); };
    test::Rw2Options options{
        .fMake = std::string(body.fMake),
        .fModel = std::string(body.fModel),
        .fRawFormat = RawFormatOf(coding),
        .fBits = bits,
        .fBorder = {edge(trim.t + kInset), edge(trim.l + kInset), edge(trim.b - kInset), edge(trim.r - kInset)},
        .fRawDataOffset = !body.fOlder};
    const test::Bytes file = test::MakeRW2(width, height, encoded.fData, options);
    zv_host host;
    host.SetNeedsImage(decoded);
    test::RawRead read;
    try {
      read = test::ReadRaw(file, ReadPanasonic, [](zv_info&) {}, &host);
    } catch (const std::exception& refusal) {
      ADD_FAILURE() << refusal.what();
      continue;
    }
    ASSERT_TRUE(read.fNegative);
    if (!decoded) continue;
    const test::SampleRows trimmed(read.fSamples, uint32_t(trim.W()));
    EXPECT_TRUE(test::SameWithin(encoded.fDecoded, trim, trimmed, trim.TL()));
    if (!LibRawReadsAlike(coding, width)) continue;
    const test::JudgedRaw judged = test::LibRawSamples(file);
    if (coding == Coding::kOlderPacked12 && width == kLibRawTallerFrame.first && height == kLibRawTallerFrame.second) {
      EXPECT_TRUE(judged.fSamples.empty());
      continue;
    }
    ASSERT_EQ(judged.fWidth, width);
    ASSERT_EQ(judged.fHeight, height);
    EXPECT_TRUE(test::SameWithin({judged.fSamples, judged.fWidth}, trim, trimmed, trim.TL()));
  }
}

TEST(PanasonicDecoders, DecodeSizesThatNoGroupOrChunkDividesAsLibRawDoes) {
  struct Size {
    uint32_t fWidth;
    uint32_t fHeight;
  };
  // A single row, a group or chunk and one sample either side, odd heights, and widths of whole groups of 14 and
  // chunks of 10 but not of 9, 16 or 64. LibRaw opens no raw of fewer than 22 samples a side.
  constexpr Size kSizes[] = {{2, 1},    {3, 3},   {9, 17},    {13, 1},   {15, 33},  {23, 23},
                             {29, 130}, {31, 45}, {151, 131}, {630, 23}, {641, 27}, {1261, 25}};
  constexpr uint32_t kLibRawLeast = 22;
  for (const Coding coding : {Coding::kClassic, Coding::kBlocks, Coding::kPacked12, Coding::kPacked14}) {
    for (const Size& size : kSizes) {
      SCOPED_TRACE(std::string(NameOf(coding)) + " " + std::to_string(size.fWidth) + " x " +
                   std::to_string(size.fHeight));
      const uint32_t bits = coding == Coding::kPacked14 ? 14 : 12;
      const Encoded encoded = Encode(coding, test::StepMosaic(size.fWidth, size.fHeight, (1u << bits) - 1));
      const test::Rw2Options options{.fModel = "DC-GH5",
                                     .fRawFormat = RawFormatOf(coding),
                                     .fBits = bits,
                                     .fBorder = {0, 0, size.fHeight, size.fWidth}};
      const test::Bytes file = test::MakeRW2(size.fWidth, size.fHeight, encoded.fData, options);
      const test::RawRead read = test::ReadRaw(file, ReadPanasonic, [](zv_info&) {});
      ASSERT_TRUE(read.fNegative);
      EXPECT_TRUE(read.fSamples == encoded.fDecoded.fSamples);
      if (!LibRawReadsAlike(coding, size.fWidth) || size.fWidth < kLibRawLeast || size.fHeight < kLibRawLeast) {
        continue;
      }
      EXPECT_TRUE(test::LibRawSamples(file).fSamples == read.fSamples);
    }
  }
}

}  // namespace
