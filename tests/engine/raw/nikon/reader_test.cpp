#include <gmock/gmock.h>

#include <functional>

#include "foundation/host/engine_host.h"
#include "foundation/image/pixel_buffer.h"
#include "foundation/streams/stream.h"
#include "negative/sensor/linearization_info.h"
#include "negative/tiff/engine_shared.h"
#include "raw/camera_data/camera_codes.h"
#include "raw/file_info.h"
#include "raw/nikon/curves.h"
#include "raw/nikon/reader.h"
#include "raw/nikon/small_raw.h"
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
