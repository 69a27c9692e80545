#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <map>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include "../raw_judge.h"
#include "../reading.h"
#include "foundation/core/errors.h"
#include "raw/camera_data/canon_bodies.h"
#include "raw/canon/cr2_models.h"
#include "raw/canon/cr2_reader.h"
#include "support/canon_files.h"
#include "support/sensor_mosaics.h"

namespace {

/// A row of a body that writes CR2 files holds what the reader needs of each kind of raw that it names, so that a new
/// row with a field left out is not read as a damaged file or with a white of nothing.
TEST(CanonCR2Bodies, EachRowHoldsWhatItsRawsNeed) {
  const auto whiteIsWhole = [](const CR2White& white, const std::string& body) {
    if (white.fRule == CR2WhiteRule::kFixed || white.fRule == CR2WhiteRule::kCapped) {
      EXPECT_GT(white.fWhite, 0u) << body;
    }
    if (white.fRule == CR2WhiteRule::kTable || white.fExposure == CR2WhiteExposure::kToTable) {
      const auto levels = CR2WhiteLevels(white.fTable);
      EXPECT_TRUE(std::ranges::any_of(levels, [&](const CanonISOWhite& l) { return l.fISO == white.fNominalISO; }))
          << body;
    }
    if (white.fExposure == CR2WhiteExposure::kToWhite || white.fExposure == CR2WhiteExposure::kStepped) {
      EXPECT_GT(white.fReference, 0u) << body;
    }
  };
  size_t rows = 0;
  for (const zv_canon_body& body : CanonCR2Bodies()) {
    if (!body.fCR2) continue;
    ++rows;
    const std::string name(body.fModel);
    const CanonCR2& cr2 = *body.fCR2;
    whiteIsWhole(cr2.fWhite, name);
    if (cr2.fSmallWhite) whiteIsWhole(*cr2.fSmallWhite, name);
    if (const uint32_t variant = cr2.fDaylightVariant.fCode; variant != kNoCameraCode) {
      EXPECT_NE(FindCanonCR2(variant), nullptr) << name;
      EXPECT_GT(cr2.fDaylightVariant.fBelowRed, 0) << name;
    }
    if (cr2.fOnlyAsVariant) {
      EXPECT_EQ(FindCR2Geometry(body.fCode), nullptr) << name;
      continue;
    }
    const CR2Geometry& frame = cr2.fGeometry;
    EXPECT_EQ(FindCR2Geometry(body.fCode), &frame) << name;
    EXPECT_TRUE(frame.fWidth > 0 && frame.fHeight > 0 && frame.fComponents > 0 && frame.fBits > 0) << name;
    EXPECT_EQ(frame.fWidth % frame.fComponents, 0u) << name;
    const CR2Layout& layout = cr2.fLayout;
    const auto edge = [](int32_t value, uint32_t end) { return value == kCR2FrameEdge ? int64_t{end} : value; };
    EXPECT_TRUE(layout.fTop >= 0 && layout.fLeft >= 0 && edge(layout.fBottom, frame.fHeight) <= frame.fHeight &&
                edge(layout.fRight, frame.fWidth) <= frame.fWidth &&
                layout.fTop < edge(layout.fBottom, frame.fHeight) && layout.fLeft < edge(layout.fRight, frame.fWidth))
        << name;
    if (layout.fCrop == CR2Crop::kFixed) {
      EXPECT_TRUE(layout.fCropWidth > 0 && layout.fCropHeight > 0) << name;
    }
    // A size of small raws without its row would decline the files of that size.
    EXPECT_TRUE(frame.fSmall.fWidth == 0 || cr2.fSmallRaw) << name;
    EXPECT_TRUE(frame.fMedium.fWidth == 0 || cr2.fMediumRaw) << name;
  }
  EXPECT_GT(rows, 70u);
}

}  // namespace

namespace {

/// The bodies whose full-size raws are alike: one frame, as stored and as read, with one way of slicing it.
struct FrameCase {
  const CanonCR2* fCR2 = nullptr;  ///< Of the first body.
  std::vector<const zv_canon_body*> fBodies;
  bool fDecoded = false;  ///< The smallest frame of its form, read with its pixels.
};

/// The frame that a full-size raw of the body stores, where it is not the sensor's width over the components.
std::optional<CanonSize> StoredFullFrame(const CanonCR2& cr2) {
  const CR2Geometry& g = cr2.fGeometry;
  for (const CR2Reframe& reframe : cr2.fReframes) {
    if (reframe.fRead == CanonSize{g.fWidth / g.fComponents, g.fHeight}) return reframe.fStored;
  }
  return std::nullopt;
}

std::vector<FrameCase> FrameCasesOfTheTables() {
  using Key = std::tuple<uint32_t, uint32_t, uint32_t, uint32_t, uint32_t, uint32_t, bool, uint32_t>;
  std::map<Key, FrameCase> cases;
  for (const zv_canon_body& body : CanonCR2Bodies()) {
    if (!body.fCR2 || body.fCR2->fOnlyAsVariant) continue;
    const CR2Geometry& g = body.fCR2->fGeometry;
    const auto stored = StoredFullFrame(*body.fCR2);
    FrameCase& c = cases[{g.fWidth, g.fHeight, g.fComponents, g.fBits, g.fSlices, g.fSliceWidth, g.fWideFrame,
                          stored ? stored->fWidth : 0}];
    if (!c.fCR2) c.fCR2 = &*body.fCR2;
    c.fBodies.push_back(&body);
  }
  std::vector<FrameCase> all;
  // A form is what the decoding follows: the components, the slices, the depth, and how the frame is stored.
  using Form = std::tuple<uint32_t, uint32_t, uint32_t, bool, bool>;
  std::map<Form, FrameCase*> smallest;
  for (auto& [key, c] : cases) all.push_back(std::move(c));
  for (FrameCase& c : all) {
    const CR2Geometry& g = c.fCR2->fGeometry;
    FrameCase*& first =
        smallest[{g.fComponents, g.fSlices, g.fBits, g.fWideFrame, StoredFullFrame(*c.fCR2).has_value()}];
    const auto pixels = [](const FrameCase* f) {
      return uint64_t{f->fCR2->fGeometry.fWidth} * f->fCR2->fGeometry.fHeight;
    };
    if (!first || pixels(&c) < pixels(first)) first = &c;
  }
  for (auto& [form, c] : smallest) c->fDecoded = true;
  return all;
}

/// What the maker note of a body's file gives: a sensor border on its active area, and a white of its depth.
zv_canon_values MakerNoteOf(const CanonCR2& cr2) {
  const CR2Geometry& g = cr2.fGeometry;
  const CR2Layout& layout = cr2.fLayout;
  const int32_t bottom = layout.fBottom == kCR2FrameEdge ? int32_t(g.fHeight) : layout.fBottom;
  const int32_t right = layout.fRight == kCR2FrameEdge ? int32_t(g.fWidth) : layout.fRight;
  zv_canon_values canon;
  canon.fHasSensorInfo = true;
  canon.fSensorWidth = g.fWidth;
  canon.fSensorHeight = g.fHeight;
  canon.fSensorBorder = {.fTop = layout.fTop, .fLeft = layout.fLeft, .fBottom = bottom - 1, .fRight = right - 1};
  canon.fWhiteLevel = static_cast<uint16_t>((1u << g.fBits) - 1);
  return canon;
}

std::string TestName(const std::vector<const zv_canon_body*>& bodies) {
  std::string name;
  for (const zv_canon_body* body : bodies) {
    if (!name.empty()) name += "_";
    for (const char c : body->fModel) name += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
  }
  return name;
}

/// A case is told by its bodies where a test fails.
void PrintTo(const FrameCase& c, std::ostream* out) { *out << TestName(c.fBodies); }

/// Each frame's bodies, a test of their own, so that a failure names them and the frames share the test jobs.
class CanonCR2Frames : public testing::TestWithParam<FrameCase> {};

/// Every body of the tables that writes CR2 files opens a full-size raw of its frame, stored as the body stores it and
/// sliced as it slices it, with the active area and crop of its own, read without pixels from the frame's header. The
/// smallest frame of each form is also decoded, by its first body, to the samples that were coded, as LibRaw reads
/// them: the decoders follow the form alone, and are tried at sizes of every kind by CanonSlicedFrame's tests, so the
/// larger frames, which would take minutes in the checked builds, are not decoded again.
TEST_P(CanonCR2Frames, EveryBodyOpensItsFrameAsLibRawReadsIt) {
  const FrameCase& c = GetParam();
  const CR2Geometry& g = c.fCR2->fGeometry;
  const auto stored = StoredFullFrame(*c.fCR2);
  test::CR2Picture picture{.fModel = "Canon " + std::string(c.fBodies.front()->fModel),
                           .fWidth = g.fWidth,
                           .fHeight = g.fHeight,
                           .fComponents = g.fComponents,
                           .fRowsPerFrameRow = g.fWideFrame ? g.fComponents : 1,
                           .fFrameWidth = stored ? stored->fWidth : 0,
                           .fBits = g.fBits,
                           .fSlices = g.fSlices,
                           .fSliceWidth = g.fSliceWidth,
                           .fSamples = c.fDecoded ? test::StepMosaic(g.fWidth, g.fHeight, (1u << g.fBits) - 1).fSamples
                                                  : std::vector<uint16_t>()};
  const auto jpeg = c.fDecoded ? test::EncodeCR2Frame(picture, picture.fSamples) : test::CR2FrameHeader(picture);
  const auto slices = test::CR2SlicesEntry(picture);
  const auto file = test::WrapInCR2(jpeg, picture.fModel, picture.fISO, slices);
  for (const zv_canon_body* body : c.fBodies) {
    SCOPED_TRACE(body->fModel);
    const bool first = c.fDecoded && body == c.fBodies.front();
    const auto own = first ? file : test::WrapInCR2(jpeg, "Canon " + std::string(body->fModel), 100, slices);
    zv_host host;
    host.SetNeedsImage(first);
    test::RawRead read;
    try {
      read = test::ReadRaw(
          own, ReadCanonCR2, [&](zv_info& info) { test::SharedOf(info).fCanon = MakerNoteOf(*body->fCR2); }, &host);
    } catch (const dng_exception& e) {
      ADD_FAILURE() << e.what();
    }
    EXPECT_TRUE(read.fNegative);
    if (first) {
      EXPECT_TRUE(read.fSamples == picture.fSamples);
    }
  }
  if (!c.fDecoded) return;
  const test::JudgedRaw judged = test::LibRawSamples(file);
  EXPECT_EQ(judged.fWidth, g.fWidth);
  EXPECT_EQ(judged.fHeight, g.fHeight);
  EXPECT_TRUE(judged.fSamples == picture.fSamples);
}

INSTANTIATE_TEST_SUITE_P(Tables, CanonCR2Frames, testing::ValuesIn(FrameCasesOfTheTables()),
                         [](const testing::TestParamInfo<FrameCase>& info) { return TestName(info.param.fBodies); });

/// Every small and medium raw size that the tables give opens, stored in the frame that the body stores it in: read
/// without pixels, from a frame of its header alone. (LibRaw gives no samples of the tests' small and medium raws.)
TEST(CanonCR2Bodies, EveryBodyOpensItsSmallAndMediumRawsAtTheirSizes) {
  uint32_t sizes = 0;
  for (const zv_canon_body& body : CanonCR2Bodies()) {
    if (!body.fCR2 || body.fCR2->fOnlyAsVariant) continue;
    const CanonCR2& cr2 = *body.fCR2;
    for (const CanonSize size : {cr2.fGeometry.fSmall, cr2.fGeometry.fMedium}) {
      if (size.fWidth == 0) continue;
      ++sizes;
      CanonSize frame = size;
      for (const CR2Reframe& reframe : cr2.fReframes) {
        if (reframe.fRead == size) frame = reframe.fStored;
      }
      SCOPED_TRACE(testing::Message() << body.fModel << ", " << size.fWidth << " x " << size.fHeight);
      const auto file = test::WriteSmallRawCR2(
          {.fModel = "Canon " + std::string(body.fModel), .fWidth = frame.fWidth, .fHeight = frame.fHeight});
      zv_canon_values canon = MakerNoteOf(cr2);
      canon.fSensorBorder = {.fBottom = int32_t(size.fHeight) - 1, .fRight = int32_t(size.fWidth) - 1};
      zv_host host;
      host.SetNeedsImage(false);
      test::RawRead read;
      try {
        read = test::ReadRaw(file, ReadCanonCR2, [&](zv_info& info) { test::SharedOf(info).fCanon = canon; }, &host);
      } catch (const dng_exception& e) {
        ADD_FAILURE() << e.what();
      }
      EXPECT_TRUE(read.fNegative);
    }
  }
  EXPECT_GT(sizes, 20u);
}

}  // namespace
