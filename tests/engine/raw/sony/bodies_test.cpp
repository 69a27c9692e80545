// Every body of Sony's table at each raw size that the table gives it, in each coding that the reader decodes at that
// size, beside LibRaw.

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "../raw_judge.h"
#include "../reading.h"
#include "foundation/image/image.h"
#include "metadata/records/exif.h"
#include "raw/camera_data/sony_bodies.h"
#include "raw/sony/reader.h"
#include "support/arw_files.h"
#include "support/sensor_mosaics.h"

namespace {

struct Coding {
  uint32_t fRawFileType;
  const char* fName;
  uint32_t fLargest;  ///< The largest sample that the coding holds, through the files' curve for compressed data.
};

/// The compressed data's curve, the tests' flat one, doubles every 11-bit value: larger samples would be clipped, and
/// blocks of them alike whatever their decoding.
constexpr Coding kCodings[] = {
    {0, "16-bit words", 16383}, {1, "packed 12-bit", 4095}, {2, "compressed", 4095}, {3, "column-coded", 4095}};

bool operator==(const SonySize& a, const SonySize& b) { return a.fWidth == b.fWidth && a.fHeight == b.fHeight; }

/// The column codes are of one size each, that of the sensor of 3880 or of 4600 columns, which the body's decoder is
/// for; the other codings take any size.
bool Decodes(const zv_sony_body& body, const SonySize& size, const Coding& coding) {
  if (coding.fRawFileType != 3) return true;
  return size == (body.fColumns4600 ? SonySize{4600, 3064} : SonySize{3880, 2600});
}

/// One raw size in one coding and one layout of the raw area, and the bodies whose files have it.
struct Case {
  SonySize fSize;
  const Coding* fCoding;
  std::vector<const zv_sony_body*> fBodies;

  std::string Name() const {
    std::string name = std::to_string(fSize.fWidth) + " x " + std::to_string(fSize.fHeight) + ", " + fCoding->fName;
    for (const zv_sony_body* body : fBodies)
      name += (body == fBodies.front() ? ": " : ", ") + std::string(body->fModel);
    return name;
  }
};

/// Whether the reader lays the raw data of the two bodies out alike: the column decoders and the columns that are not
/// the picture's differ between bodies.
bool LaidOutAlike(const zv_sony_body& a, const zv_sony_body& b) {
  return a.fColumns4600 == b.fColumns4600 && a.fActiveWidth == b.fActiveWidth;
}

std::vector<Case> Cases() {
  std::vector<Case> cases;
  for (const zv_sony_body& body : SonyBodies()) {
    for (const std::optional<SonySize>& size : {body.fRawSize, body.fAlternateRawSize}) {
      if (!size) continue;
      for (const Coding& coding : kCodings) {
        if (!Decodes(body, *size, coding)) continue;
        const auto same = std::ranges::find_if(cases, [&](const Case& c) {
          return c.fSize == *size && c.fCoding == &coding && LaidOutAlike(*c.fBodies.front(), body);
        });
        if (same == cases.end()) {
          cases.push_back({*size, &coding, {&body}});
        } else {
          same->fBodies.push_back(&body);
        }
      }
    }
  }
  return cases;
}

/// The picture of a body that crops by the sensor's rectangle, as its files give it: the largest size of its aspect
/// ratios for the raw width, centred in the columns that are the picture's, or else the raw less 8 on every side.
std::array<uint32_t, 4> SensorCrop(const zv_sony_body& body, const SonySize& size) {
  uint32_t width = size.fWidth - 16;
  uint32_t height = size.fHeight - 16;
  for (const SonyAspectTier& tier : body.fAspect) {
    if (tier.fSizes[0].fWidth != 0 && size.fWidth >= tier.fFromRawWidth) {
      width = tier.fSizes[0].fWidth;
      height = tier.fSizes[0].fHeight;
    }
  }
  const auto [rawWidth, activeWidth] = body.fActiveWidth;
  const uint32_t columns = rawWidth == size.fWidth ? activeWidth : size.fWidth;
  const uint32_t left = (columns - width) / 2 & ~1u;
  const uint32_t top = (size.fHeight - height) / 2 & ~1u;
  return {left, top, left + width, top + height};
}

/// What the maker note and the EXIF of the body's file would give: its code, its sensor crop and its picture's size.
std::function<void(zv_info&)> AsBody(const zv_sony_body& body, const SonySize& size) {
  return [&body, crop = SensorCrop(body, size)](zv_info& info) {
    zv_shared& shared = test::SharedOf(info);
    shared.fCameraCode = body.fCode;
    shared.fSony.fSensorCrop = crop;
    info.fExif->fPixelXDimension = crop[2] - crop[0];
    info.fExif->fPixelYDimension = crop[3] - crop[1];
  };
}

/// LibRaw's samples of the first `rows` rows of a file, which stand for the rows that repeat them down the picture.
test::JudgedRaw JudgedRows(std::span<const uint8_t> file, uint32_t rows) {
  test::JudgedRaw judged = test::LibRawSamples(file);
  judged.fSamples.resize(std::min(judged.fSamples.size(), size_t{judged.fWidth} * rows));
  return judged;
}

/// The rows with zeros after them, up to a whole number of the compressed rows' groups of 32. The coder fills a row's
/// last group with zeros, so these rows' data are the rows' own, byte for byte.
test::Mosaic InWholeGroups(const test::Mosaic& rows) {
  const uint32_t width = (rows.fWidth + 31) / 32 * 32;
  test::Mosaic padded{width, rows.fHeight, std::vector<uint16_t>(size_t{width} * rows.fHeight)};
  for (uint32_t row = 0; row < rows.fHeight; ++row) {
    std::copy_n(rows.fSamples.begin() + ptrdiff_t(size_t{row} * rows.fWidth), rows.fWidth,
                padded.fSamples.begin() + ptrdiff_t(size_t{row} * width));
  }
  return padded;
}

/// A file of the case's size and coding, and LibRaw's samples of it. Coding every row of sensors this size would take
/// most of the test's time, so where the rows are coded each on its own, a prime number of them repeat down the
/// picture: no band of rows that a decoder puts together is a whole number of repeats, and every directory, strip and
/// byte count is the size's. LibRaw, whose decoders of those codings take each row alone too, reads the coded rows
/// in a file of their own. It takes compressed rows only where their width is a whole number of groups, which those
/// of the sensors of 3880 and 4600 columns are not: it reads their data in a file that gives the width of their
/// groups.
std::pair<test::ArwFile, test::JudgedRaw> FileOf(const Case& c) {
  constexpr uint32_t kCodedRows = 61;
  test::ArwOptions options;
  options.fModel = std::string(c.fBodies.front()->fModel);
  options.fRawFileType = c.fCoding->fRawFileType;
  // The raw directory's own crop, which only the bodies of the latest format take.
  if (std::ranges::any_of(c.fBodies, [](const zv_sony_body* b) { return b->fCropRule == SonyCropRule::kFromFile; })) {
    options.fDefaultCrop = {8, 8, c.fSize.fWidth - 16, c.fSize.fHeight - 16};
  }
  if (c.fCoding->fRawFileType == 3) {
    test::ArwFile file = test::MakeARW(test::StepMosaic(c.fSize.fWidth, c.fSize.fHeight, 4095), options);
    test::JudgedRaw judged = JudgedRows(file.fBytes, c.fSize.fHeight);
    return {std::move(file), std::move(judged)};
  }
  const test::Mosaic rows = test::StepMosaic(c.fSize.fWidth, kCodedRows, c.fCoding->fLargest);
  const bool partGroups = c.fCoding->fRawFileType == 2 && c.fSize.fWidth % 32 != 0;
  const test::Mosaic judgedRows = partGroups ? InWholeGroups(rows) : rows;
  if (partGroups) {
    EXPECT_TRUE(test::EncodeSonyCompressed(judgedRows, options.fCurve).fBytes ==
                test::EncodeSonyCompressed(rows, options.fCurve).fBytes);
  }
  test::JudgedRaw judged = JudgedRows(test::MakeARW(judgedRows, options).fBytes, kCodedRows);
  options.fRepeatToHeight = c.fSize.fHeight;
  return {test::MakeARW(rows, options), std::move(judged)};
}

/// Each body's file opens, at each of its sizes and in each coding, with LibRaw's samples and a crop within them. The
/// file of a case is written once and read as each of its bodies. The first body's is read with its pixels, the
/// others' for their description, which is where their crops and sizes are judged.
TEST(SonyBodies, EachOpensAtEachOfItsSizesInEachCodingAsLibRawReadsIt) {
  const std::vector<Case> cases = Cases();
  zv_host description;
  description.SetNeedsImage(false);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name());
    const auto [file, judgedRaw] = FileOf(c);
    const test::SampleRows judged(judgedRaw.fSamples, judgedRaw.fWidth);
    // LibRaw keeps the values that follow each run of a column-coded column as eight more rows, which no picture has.
    const dng_rect raw(0, 0, int32_t(c.fSize.fHeight), int32_t(c.fSize.fWidth));
    EXPECT_TRUE(test::SameWithin(judged, raw, file.fSamples, {}));

    const zv_sony_body& first = *c.fBodies.front();
    const auto read = test::ReadRaw(file.fBytes, ReadSonyBuiltModel, AsBody(first, c.fSize));
    ASSERT_TRUE(read.fNegative);
    // The 3880-column sensor's column codes leave its first column out of the raw area.
    const int32_t left = c.fCoding->fRawFileType == 3 && !first.fColumns4600 ? 1 : 0;
    const dng_rect bounds = read.fNegative->Stage1Image()->Bounds();
    const dng_rect area = bounds + dng_point(0, left);
    EXPECT_TRUE(test::SameWithin(judged, area, {read.fSamples, bounds.W()}, area.TL()));
    for (const zv_sony_body* body : c.fBodies) {
      SCOPED_TRACE(body->fModel);
      const dng_rect within = body == &first ? bounds : raw;
      test::RawRead described;
      try {
        described = test::ReadRaw(file.fBytes, ReadSonyBuiltModel, AsBody(*body, c.fSize), &description);
      } catch (const dng_exception& error) {
        ADD_FAILURE() << error.what();
        continue;
      }
      ASSERT_TRUE(described.fNegative);
      const dng_rect picture = described.fNegative->DefaultCropArea();
      EXPECT_TRUE(picture.NotEmpty() && (picture & within) == picture) << picture.t << ", " << picture.l;
    }
  }
  EXPECT_GT(cases.size(), 50u);
}

}  // namespace
