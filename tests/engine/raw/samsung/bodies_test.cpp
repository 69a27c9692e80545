// Every body of Samsung's table in each coding that it writes, at the raw size that its row needs, beside LibRaw.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "../raw_judge.h"
#include "../reading.h"
#include "foundation/image/image.h"
#include "metadata/records/exif.h"
#include "negative/sensor/linearization_info.h"
#include "raw/camera_data/camera_codes.h"
#include "raw/camera_data/samsung_bodies.h"
#include "raw/samsung/reader.h"
#include "support/sensor_mosaics.h"
#include "support/srw_files.h"

namespace {

/// How a body's files store their samples, in the raw directory's compression and depth.
struct Coding {
  const char* fName;
  uint32_t fCompression;
  uint32_t fBits;
};

/// The codings of each way that the table says a body's data are stored: those of the directory, as the older bodies
/// write them, packed 12-bit rows; Samsung's 16-bit words of either depth; the packed rows, or 16-bit words for 14
/// bits; and the three codings of Samsung's own.
std::vector<Coding> CodingsOf(const zv_samsung_body& body) {
  switch (body.fCoding) {
    case SamsungCoding::kDirectory: return {{"12-bit rows", 1, 12}};
    case SamsungCoding::kUncompressed: return {{"12-bit words", 32769, 12}, {"14-bit words", 32769, 14}};
    case SamsungCoding::kPacked12: return {{"packed 12-bit", 1, 12}, {"14-bit words", 1, 14}};
    case SamsungCoding::kRowOffsets: return {{"row offsets", 32770, 12}};
    case SamsungCoding::kNXF1: return {{"prefix codes", 32772, 12}};
    case SamsungCoding::kMotion: return {{"12-bit motion", 32773, 12}, {"14-bit motion", 32773, 14}};
  }
  return {};
}

/// The samples as a coding stores them, and the row offsets where it has them.
test::Bytes Encode(const Coding& coding, const test::Mosaic& m, test::SrwOptions& options) {
  switch (coding.fCompression) {
    case 32770: return test::EncodeSamsungRowOffsets(m, options.fRowOffsets);
    case 32772: return test::EncodeSamsungNXF1(m);
    case 32773: return test::EncodeSamsungMotion(m, coding.fBits);
    default: break;
  }
  if (coding.fCompression == 1 && coding.fBits == 12) return test::EncodeSamsungPacked12(m);
  test::Bytes words;
  for (const uint16_t sample : m.fSamples) words.insert(words.end(), {uint8_t(sample), uint8_t(sample >> 8)});
  return words;
}

/// What a body's file holds of its picture: the raw size, the sensor rectangle (left, top, right, bottom) and the
/// EXIF's picture size.
struct Frame {
  uint32_t fWidth = 0;
  uint32_t fHeight = 0;
  std::array<uint32_t, 4> fSensor{};
  std::array<uint32_t, 2> fPicture{};
};

/// Samsung's table gives no raw sizes, only where the picture lies in them: the frame here is the least that the row
/// needs. It holds the fixed edges of every active area, and every fixed crop, which lies in the active area, with the
/// margins of the edges that follow the raw's size. The picture is of the first size that the body's crops take, and
/// the sensor rectangle is its crop where that is fixed, else the active area less ten pixels on the right and at the
/// bottom, by which the EX2F's crop is moved.
Frame FrameOf(const zv_samsung_body& body) {
  uint32_t width = 0;
  uint32_t height = 0;
  uint32_t rightMargin = 0;
  uint32_t bottomMargin = 0;
  for (const SamsungGeometry& g : body.fGeometries) {
    const auto& [top, left, bottom, right] = g.fActive;
    for (const SamsungEdge& edge : {top, bottom}) {
      if (edge.fFrom == SamsungEdge::kStart) height = std::max(height, uint32_t(edge.fValue));
    }
    for (const SamsungEdge& edge : {left, right}) {
      if (edge.fFrom == SamsungEdge::kStart) width = std::max(width, uint32_t(edge.fValue));
    }
    if (right.fFrom == SamsungEdge::kWidth) rightMargin = std::max(rightMargin, uint32_t(right.fValue));
    if (bottom.fFrom == SamsungEdge::kLength) bottomMargin = std::max(bottomMargin, uint32_t(bottom.fValue));
  }
  // The geometry of the lowest speeds, which the files here have.
  const SamsungGeometry& geometry = body.fGeometries.back();
  const auto start = [](const SamsungEdge& edge) {
    return edge.fFrom == SamsungEdge::kStart ? uint32_t(edge.fValue) : 0;
  };
  const uint32_t activeTop = start(geometry.fActive[0]);
  const uint32_t activeLeft = start(geometry.fActive[1]);
  for (const SamsungCrop& crop : body.fCrops) {
    const bool fixed = crop.fPlacement == SamsungPlacement::kFixed;
    width = std::max(width, activeLeft + (fixed ? crop.fLeft : 0) + crop.fWidth);
    height = std::max(height, activeTop + (fixed ? crop.fTop : 0) + crop.fHeight);
  }
  Frame frame;
  const SamsungCrop& crop = *std::ranges::find_if(body.fCrops, [](const SamsungCrop& c) {
    return c.fShape == SamsungShape::kAny || c.fShape == SamsungShape::kListed;
  });
  if (crop.fWidth != 0) {
    const bool fixed = crop.fPlacement == SamsungPlacement::kFixed;
    frame.fPicture = crop.fShape == SamsungShape::kListed ? std::array{crop.fSizes[0].fX, crop.fSizes[0].fY}
                                                          : std::array{crop.fWidth, crop.fHeight};
    const uint32_t left = activeLeft + (fixed ? crop.fLeft : 0);
    const uint32_t top = activeTop + (fixed ? crop.fTop : 0);
    frame.fSensor = {left, top, left + crop.fWidth, top + crop.fHeight};
  } else {
    // Crops of the sensor rectangle alone fix nothing of the raw's size; the EX1's geometry fixes none either, and it
    // takes the size of the pictures that its crops are made for.
    width = std::max<uint32_t>(width, 3648);
    height = std::max<uint32_t>(height, 2736);
    frame.fSensor = {activeLeft, activeTop, width - 10, height - 10};
    frame.fPicture = {frame.fSensor[2] - activeLeft, frame.fSensor[3] - activeTop};
  }
  frame.fWidth = width + rightMargin;
  frame.fHeight = height + bottomMargin;
  return frame;
}

/// One coding at one frame, and the bodies whose files have it.
struct Case {
  Frame fFrame;
  Coding fCoding;
  std::vector<const zv_samsung_body*> fBodies;

  std::string Name() const {
    std::string name = std::to_string(fFrame.fWidth) + " x " + std::to_string(fFrame.fHeight) + ", " + fCoding.fName;
    for (const zv_samsung_body* body : fBodies)
      name += (body == fBodies.front() ? ": " : ", ") + std::string(body->fModel);
    return name;
  }
};

std::vector<Case> Cases() {
  std::vector<Case> cases;
  for (const zv_samsung_body& body : SamsungBodies()) {
    const Frame frame = FrameOf(body);
    for (const Coding& coding : CodingsOf(body)) {
      const auto same = std::ranges::find_if(cases, [&](const Case& c) {
        return c.fFrame.fWidth == frame.fWidth && c.fFrame.fHeight == frame.fHeight &&
               c.fFrame.fSensor == frame.fSensor && c.fCoding.fCompression == coding.fCompression &&
               c.fCoding.fBits == coding.fBits && c.fBodies.front()->fCoding == body.fCoding;
      });
      if (same == cases.end()) {
        cases.push_back({frame, coding, {&body}});
      } else {
        same->fBodies.push_back(&body);
      }
    }
  }
  return cases;
}

/// Each body's file opens in each of its codings with LibRaw's samples and a crop within them. The file of a case is
/// written once, naming its first body, and read as each of its bodies with the code that their names would give: the
/// first with its pixels, the others for their description, which is where their crops and areas are judged.
TEST(SamsungBodies, EachOpensInEachOfItsCodingsAsLibRawReadsIt) {
  // Coding every row of sensors this size would take most of the test's time, so where the rows are coded each on its
  // own, a prime number of them repeat down the picture. Every directory, strip and byte count is still the frame's.
  constexpr uint32_t kCodedRows = 61;
  const std::vector<Case> cases = Cases();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name());
    const Frame& frame = c.fFrame;
    const dng_rect whole(0, 0, int32_t(frame.fHeight), int32_t(frame.fWidth));
    test::SrwOptions options{.fModel = std::string(c.fBodies.front()->fModel),
                             .fCompression = c.fCoding.fCompression,
                             .fBits = c.fCoding.fBits,
                             .fPixelSize = frame.fPicture,
                             .fSensorCrop = frame.fSensor};
    const bool rowByRow = c.fCoding.fCompression == 1 || c.fCoding.fCompression == 32769;
    const uint32_t coded = rowByRow ? kCodedRows : frame.fHeight;
    const test::Mosaic rows = test::StepMosaic(frame.fWidth, coded, (1u << c.fCoding.fBits) - 1);
    const test::Bytes data = Encode(c.fCoding, rows, options);
    const test::Bytes file =
        test::MakeSRW(frame.fWidth, frame.fHeight,
                      rowByRow ? test::RepeatBand(test::BandOfRows(data, coded), frame.fHeight) : data, options);
    // LibRaw reads 12-bit samples of compression 32769 as packed, not as the 16-bit words that the reader takes them
    // for: those are judged by the samples that were coded. The EX2F's, by the model's name, it reads as words that
    // hold their samples one bit up, and halves them.
    const bool words12 = c.fCoding.fCompression == 32769 && c.fCoding.fBits == 12;
    const bool halved = words12 && c.fBodies.front()->fCode == camera::kSamsungEX2F;
    if (!words12 || halved) {
      test::Mosaic expected = rows;
      if (halved) {
        for (uint16_t& sample : expected.fSamples) sample >>= 1;
      }
      const test::JudgedRaw judged = test::LibRawSamples(file);
      EXPECT_TRUE(judged.fWidth == frame.fWidth &&
                  test::SameWithin(expected, whole, {judged.fSamples, judged.fWidth}, {}));
    }
    for (const zv_samsung_body* body : c.fBodies) {
      SCOPED_TRACE(body->fModel);
      const bool pixels = body == c.fBodies.front();
      zv_host host;
      host.SetNeedsImage(pixels);
      test::RawRead read;
      try {
        read = test::ReadRaw(
            file, ReadSamsung, [&](zv_info& info) { test::SharedOf(info).fCameraCode = body->fCode; }, &host);
      } catch (const dng_exception& error) {
        ADD_FAILURE() << error.what();
        continue;
      }
      ASSERT_TRUE(read.fNegative);
      if (pixels) {
        EXPECT_TRUE(test::SameWithin(rows, whole, {read.fSamples, frame.fWidth}, {}));
      }
      // The crop counts from the active area's corner, which a description has not.
      const dng_rect active = pixels ? read.fNegative->GetLinearizationInfo()->fActiveArea
                                     : dng_rect(0, 0, int32_t(frame.fHeight), int32_t(frame.fWidth));
      const dng_rect picture = read.fNegative->DefaultCropArea();
      EXPECT_TRUE(picture.NotEmpty() && (picture & dng_rect(0, 0, active.H(), active.W())) == picture)
          << picture.t << ", " << picture.l << ", " << picture.b << ", " << picture.r;
    }
  }
  EXPECT_GE(cases.size(), 14u);
}

}  // namespace
