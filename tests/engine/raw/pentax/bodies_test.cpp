// Every body of the Pentax table, at the raw size that its active area needs and in each coding that it writes.

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <tuple>

#include "../raw_judge.h"
#include "../reading.h"
#include "negative/sensor/linearization_info.h"
#include "raw/camera_data/pentax_bodies.h"
#include "raw/pentax/reader.h"
#include "support/pef_files.h"
#include "support/sensor_mosaics.h"

namespace {

/// The size at which a body whose table gives no edge is tried: its files may be of any.
constexpr uint32_t kAnyWidth = 3040;
constexpr uint32_t kAnyHeight = 2024;
/// The rows of a Huffman-coded frame's band; LibRaw reads no frame of fewer than 22.
constexpr uint32_t kCodedRows = 24;
/// The largest coded frame that is read with its pixels.
constexpr uint64_t kMostCodedSamples = 12'000'000;

struct Coding {
  test::PefData fData;
  uint32_t fBits;

  auto operator<=>(const Coding&) const = default;
};

struct Case {
  const zv_pentax_body* fFirst = nullptr;  ///< Its code and name are the file's.
  std::string fBodies;
};

/// The raw size of each area of the body's row: as wide as its given width or right edge, as high as its bottom.
std::vector<dng_point> SizesOf(const zv_pentax_body& body) {
  std::vector<dng_point> sizes;
  for (const PentaxArea& area : body.fActive) {
    const bool given = area.fWidth != 0 || area.fRight != 0 || area.fBottom != 0 || area.fTop != 0 || area.fLeft != 0;
    if (!given && !sizes.empty()) continue;
    const uint32_t width = area.fWidth != 0 ? area.fWidth : area.fRight != 0 ? uint32_t(area.fRight) : kAnyWidth;
    const uint32_t height = area.fBottom != 0 ? uint32_t(area.fBottom) : kAnyHeight;
    sizes.emplace_back(int32_t(height), int32_t(width));
  }
  return sizes;
}

/// What the body writes: its Huffman codes, and its uncompressed samples as words or packed in 12 bits; the bodies
/// whose directories name a compression that their data do not have store words alone.
std::vector<Coding> CodingsOf(const zv_pentax_body& body) {
  if (body.fIgnoresCompressionTag) return {{test::PefData::kUncompressed, 16}};
  return {{test::PefData::kHuffman, body.fBits},
          {body.fPacked12 ? test::PefData::kPacked12 : test::PefData::kUncompressed, body.fPacked12 ? 12u : 16u}};
}

/// The row's area for raw data of `size`: the first for any width or for this one; an edge of 0 is the raw's.
dng_rect ActiveOf(const zv_pentax_body& body, dng_point size) {
  for (const PentaxArea& area : body.fActive) {
    if (area.fWidth != 0 && area.fWidth != uint32_t(size.h)) continue;
    return {area.fTop, area.fLeft, area.fBottom != 0 ? area.fBottom : size.v - body.fBottomMargin,
            area.fRight != 0 ? area.fRight : size.h};
  }
  return {};
}

std::string ModelOf(const zv_pentax_body& body) { return std::string(body.fMake) + " " + std::string(body.fModel); }

TEST(PentaxBodies, EveryBodyOpensAtItsSizeAndDecodesEachCodingAsLibRawDoes) {
  // Bodies of one size, area and coding are one case.
  std::map<std::tuple<int32_t, int32_t, std::string, Coding>, Case> cases;
  for (const zv_pentax_body& body : PentaxBodies()) {
    for (const dng_point size : SizesOf(body)) {
      for (const Coding coding : CodingsOf(body)) {
        const dng_rect area = ActiveOf(body, size);
        const std::string areaKey = std::to_string(area.t) + "," + std::to_string(area.l) + "," +
                                    std::to_string(area.b) + "," + std::to_string(area.r);
        Case& c = cases[{size.h, size.v, areaKey, coding}];
        if (!c.fFirst) c.fFirst = &body;
        c.fBodies += (c.fBodies.empty() ? "" : ", ") + ModelOf(body);
      }
    }
  }
  for (const auto& [key, c] : cases) {
    const auto& [width, height, area, coding] = key;
    const bool coded = coding.fData == test::PefData::kHuffman;
    SCOPED_TRACE(testing::Message() << c.fBodies << " at " << width << " x " << height << ", "
                                    << (coded ? "Huffman" : "uncompressed") << " " << coding.fBits << " bits");
    const dng_rect active = ActiveOf(*c.fFirst, dng_point(height, width));
    test::PefOptions options;
    options.fCrop = {uint16_t(active.t + 2), uint16_t(active.l + 4), uint16_t(active.b - 2), uint16_t(active.r - 2)};
    options.fData = coding.fData;
    // LibRaw decodes only the Huffman-coded files that carry their codes.
    if (coded) options.fCodes = test::CameraCodes(coding.fBits > 12 ? 3 : 1);
    const bool pentax = c.fFirst->fMake == "Pentax";
    options.fMake = pentax ? "PENTAX Corporation" : "SAMSUNG TECHWIN";
    options.fModel = (pentax ? "PENTAX " : "") + std::string(c.fFirst->fModel);
    // Coding every row of a frame takes long: a coded frame repeats a band of rows that is coded once, whose rows
    // start at the codes' first predictor, and LibRaw reads the band in a file of its own. The largest coded frames
    // are opened without their pixels, their directories claiming the frame and their data the band's alone.
    const uint32_t rows = coded ? kCodedRows : uint32_t(height);
    const bool decoded = !coded || uint64_t(width) * uint64_t(height) <= kMostCodedSamples;
    test::Mosaic band = test::StepMosaic(uint32_t(width), rows, (1u << (coding.fBits == 16 ? 12 : coding.fBits)) - 1);
    if (coded) {
      for (uint32_t row = 0; row < rows; ++row) {
        std::fill_n(band.fSamples.begin() + ptrdiff_t(size_t{row} * band.fWidth), 2, options.fCodes->fFirstPredictor);
      }
      (decoded ? options.fRepeatToHeight : options.fClaimedHeight) = uint32_t(height);
    }
    options.fFrames = {band};
    const test::Bytes file = test::MakePEF(options);
    zv_host host;
    host.SetNeedsImage(decoded);
    const auto read = test::ReadRaw(
        file, ReadPentax, [&](zv_info& info) { test::SharedOf(info).fCameraCode = c.fFirst->fCode; }, &host);
    ASSERT_TRUE(read.fNegative);
    EXPECT_EQ(read.fNegative->DefaultCropArea(), dng_rect(2, 4, active.H() - 2, active.W() - 2));
    if (decoded) {
      EXPECT_EQ(read.fNegative->GetLinearizationInfo()->fActiveArea, active);
      ASSERT_EQ(read.fSamples.size(), size_t(width) * size_t(height));
      EXPECT_TRUE(test::SameWithin(band, dng_rect(0, 0, height, width), {read.fSamples, uint32_t(width)}, {}));
    }

    // LibRaw takes the 12-bit packing for another one.
    if (coding.fData == test::PefData::kPacked12) continue;
    options.fRepeatToHeight = 0;
    options.fClaimedHeight = 0;
    const test::JudgedRaw judged = test::LibRawSamples(coded ? test::MakePEF(options) : file);
    EXPECT_EQ(judged.fWidth, uint32_t(width));
    EXPECT_TRUE(judged.fSamples == band.fSamples);
  }
}

}  // namespace
