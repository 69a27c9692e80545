// A picture that is opened and rendered without an edit must come out as it went in.

#include <gtest/gtest.h>

#include "engine/ingest/pictures.h"
#include "foundation/core/byte_order.h"
#include "raw/file_signatures.h"
#include "support/renders.h"
#include "support/temporary_folder.h"

namespace test {
namespace {

Pixels RenderUpright(const std::filesystem::path& path) {
  const auto negative = OpenNegative(path);
  const auto image = Render(*negative, SettingsFor(*negative)).ToImage(PixelType::kUint16);
  image->Rotate(negative->ComputeOrientation());
  return Pixels(*image);
}

TEST(RoundTrip, AnSRGBPNGRendersToItself) {
  // Every mix of sixteen levels, among them the dark ones beside full ones, which are the hardest.
  const Pixels colors(dng_rect(0, 0, 64, 64), 3, [](int32_t row, int32_t col, uint32_t plane) {
    constexpr int kLevels[] = {0, 1, 2, 3, 5, 9, 16, 30, 60, 100, 128, 170, 210, 240, 254, 255};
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
    const std::string exif = "II*\0\x08\0\0\0\1\0\x12\1\3\0\1\0\0\0"s + orientation + std::string(7, 0);
    WriteFile(folder / "turned.jpg", WithSegment(plain, 0xE1, signature::kExifSegment, AsBytes(exif)));
    const Pixels expected = ReadPicture(folder / "turned.jpg", {"-auto-orient"});
    const Pixels rendered = RenderUpright(folder / "turned.jpg");
    ASSERT_EQ(rendered.area, expected.area);
    EXPECT_GT(PSNR(rendered, expected), 42) << int{orientation};
  }
}

}  // namespace
}  // namespace test
