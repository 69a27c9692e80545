// A picture that is opened and rendered without an edit must come out as it went in.

#include <gtest/gtest.h>

#include <algorithm>
#include <charconv>
#include <string>
#include <utility>

#include "engine/ingest/pictures.h"
#include "foundation/core/byte_order.h"
#include "foundation/streams/file_signatures.h"
#include "support/files.h"
#include "support/renders.h"
#include "support/temporary_folder.h"

namespace test {
namespace {

// Gives the picture as a viewer would see it. The render keeps the stored orientation, so the turn
// is applied afterwards. Rendering to 16 bits keeps rounding far below the 8-bit steps that the
// tests measure.
Pixels RenderUpright(const std::filesystem::path& path) {
  const auto negative = OpenNegative(path);
  const auto image = Render(*negative, SettingsFor(*negative), {.threads = 4}).ToImage(PixelType::kUint16);
  image->Rotate(negative->ComputeOrientation());
  return Pixels(*image);
}

TEST(RoundTrip, AnSRGBPNGRendersToItself) {
  // Every mix of sixteen levels, among them the dark ones beside full ones, which are the hardest.
  const Pixels colors(dng_rect(0, 0, 64, 64), 3, [](int32_t row, int32_t col, uint32_t plane) {
    constexpr int kLevels[] = {0, 1, 2, 3, 5, 9, 16, 30, 60, 100, 128, 170, 210, 240, 254, 255};
    // The pixel's number, 0 to 4095, is read as three 4-bit digits, one for each plane, so each of
    // the 16 * 16 * 16 mixes occurs once. Row 1, column 2 is 66, or 0x042: the digits 2, 4 and 0
    // pick the levels 2, 5 and 0.
    return kLevels[(row * 64 + col) >> 4 * plane & 15] / 255.0;
  });
  const TemporaryFolder folder;
  WritePicture(folder / "colors.png", colors);
  EXPECT_LE(MaxDifference(RenderUpright(folder / "colors.png"), colors) * 255, 1);
}

TEST(RoundTrip, AJPEGRendersAsLibjpegDecodesItInAllOrientations) {
  using namespace std::string_literals;
  const TemporaryFolder folder;
  const Bytes plain = JudgeEncodeJPEG(MakeScene(67, 40));
  for (char orientation = 1; orientation <= 8; ++orientation) {
    // A little-endian TIFF header and a directory with one entry: tag 0x0112, type 3, count 1. The
    // seven zeros complete the 4-byte value and the offset of the next directory, which is none.
    // The suffix s keeps the zero bytes that would otherwise end the string.
    const std::string exif = "II*\0\x08\0\0\0\1\0\x12\1\3\0\1\0\0\0"s + orientation + std::string(7, 0);
    WriteFile(folder / "turned.jpg", WithSegment(plain, 0xE1, signature::kExifSegment, AsBytes(exif)));
    const Pixels expected = ReadPicture(folder / "turned.jpg", {"-auto-orient"});
    const Pixels rendered = RenderUpright(folder / "turned.jpg");
    // Orientations 5 to 8 exchange the sides, 67 x 40 to 40 x 67, so a missed quarter turn already
    // fails here.
    ASSERT_EQ(rendered.area, expected.area);
    EXPECT_GT(PSNR(rendered, expected), 42) << int{orientation};
  }
}

/// The picture as it is shown, for the number of its EXIF orientation.
BytePicture Upright(const BytePicture& stored, int orientation) {
  const bool turned = orientation >= 5 && orientation <= 8;
  const uint32_t w = stored.width, h = stored.height;
  BytePicture upright(turned ? h : w, turned ? w : h, stored.channels);
  for (uint32_t y = 0; y < upright.height; ++y) {
    for (uint32_t x = 0; x < upright.width; ++x) {
      // For each orientation, the stored position that the upright pixel (x, y) comes from. With 6
      // and a stored picture 3 wide and 2 high, the upright one is 2 x 3, and its corner (0, 0)
      // comes from (0, 1), the bottom left.
      const std::pair<uint32_t, uint32_t> kFrom[] = {{x, y},         {x, y}, {w - 1 - x, y}, {w - 1 - x, h - 1 - y},
                                                     {x, h - 1 - y}, {y, x}, {y, h - 1 - x}, {w - 1 - y, h - 1 - x},
                                                     {w - 1 - y, x}};
      // Numbers outside 1 to 8 count as 1, which leaves the picture as stored.
      const auto [sx, sy] = kFrom[orientation >= 1 && orientation <= 8 ? orientation : 1];
      for (uint32_t c = 0; c < stored.channels; ++c) upright.At(x, y, c) = stored.At(sx, sy, c);
    }
  }
  return upright;
}

BytePicture ToBytes(const Pixels& pixels) {
  BytePicture picture(pixels.area.W(), pixels.area.H(), pixels.planes);
  for (size_t k = 0; k < picture.samples.size(); ++k) {
    // Adding 0.5 rounds to the nearest step, so 0.5 becomes 128, and the clamp keeps the result
    // within a byte.
    picture.samples[k] = static_cast<uint8_t>(std::clamp(pixels.samples[k], 0.0f, 1.0f) * 255 + 0.5f);
  }
  return picture;
}

TEST(RoundTrip, EveryPhotographRendersAsDjpegDecodesIt) {
  SKIP_WITHOUT_SAMPLES();
  for (const auto& path : SamplesIn("photos")) {
    const std::string tag = RunCommand({"exiftool", "-n", "-s3", "-IFD0:Orientation", path}).output;
    int orientation = 1;
    // Without an orientation tag the output has no number to parse, and the value stays 1.
    std::from_chars(tag.data(), tag.data() + tag.size(), orientation);
    const BytePicture expected = Upright(JudgeDecodeJPEG(ReadFile(path)).value(), orientation);
    const BytePicture rendered = ToBytes(RenderUpright(path));
    // Sizes must agree before the pictures can be compared sample by sample.
    ASSERT_EQ(std::pair(rendered.width, rendered.height), std::pair(expected.width, expected.height)) << path;
    EXPECT_GT(PSNR(rendered, expected), 42) << path;
  }
}

}  // namespace
}  // namespace test
