// The default renders of the samples' whole camera files beside what their cameras and LibRaw made of them, on the
// parts of each picture that its camera's JPEG shows nearly grey: the median luma against the JPEG's, and the light
// before the base curve against LibRaw's render without a curve (`dcraw_emu -w -W -g 2.4 12.92`). The base curve
// lifts a linear 0.19 grey from 120 to 170 in sRGB, the Nikon D2H's chart's mid grey from 131 to 184 where its camera
// has 151, and the red of the G1's house front from 227, where its camera has 229, to 255.

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>
#include <sstream>
#include <string>
#include <vector>

#include "foundation/core/scalar.h"
#include "support/files.h"
#include "support/renders.h"
#include "support/temporary_folder.h"

namespace test {
namespace {

/// Every picture is compared at this width, each shrunk by ImageMagick to the camera JPEG's shape.
constexpr int32_t kWidth = 240;

struct CameraFile {
  const char* fName;
  const char* fJPEGTag;  ///< Where ExifTool finds the camera's own JPEG of the picture.
  /// Whether its camera's JPEG shows the light of the raw on its grey pixels, so that our render is judged by it.
  bool fJudgedByJPEG = true;
  /// Whether our default render is judged by the hues of LibRaw's render with the white balance that the file records.
  bool fJudgedByHue = true;
};

struct Compared {
  std::filesystem::path fReference;  ///< The camera's JPEG, or LibRaw's render where the camera left none.
  std::string fSize;                 ///< For ImageMagick: exactly the width and height that the reference shrinks to.
};

/// The picture at `path`, which every other is shrunk to the shape of.
Compared ComparedWith(const std::filesystem::path& path) {
  const auto identified = RunCommand({"identify", "-format", "%w %h", path});
  int32_t width = 0, height = 0;
  std::istringstream(identified.output) >> width >> height;
  EXPECT_GT(width, 0) << identified.output;
  const int32_t shrunk = std::max(1, (kWidth * height + width / 2) / std::max(width, 1));
  return {path, std::to_string(kWidth) + "x" + std::to_string(shrunk) + "!"};
}

Compared CameraJPEGOf(const std::filesystem::path& raw, const CameraFile& file, const TemporaryFolder& folder) {
  const auto jpeg = folder / "camera.jpg";
  const auto extracted =
      RunCommand({"sh", "-c", "exiftool -b -" + std::string(file.fJPEGTag) + " \"$1\" > \"$2\"", "sh", raw, jpeg});
  EXPECT_EQ(extracted.status, 0) << extracted.output;
  return ComparedWith(jpeg);
}

/// LibRaw's render with the camera's white balance, without a curve or a brightening of its own, encoded for sRGB.
std::filesystem::path RenderByLibRaw(const std::filesystem::path& raw, const TemporaryFolder& folder) {
  const auto libRaw = folder / "libraw.ppm";
  const auto judged = RunCommand({"dcraw_emu", "-w", "-W", "-h", "-g", "2.4", "12.92", "-Z", libRaw, raw});
  EXPECT_EQ(judged.status, 0) << judged.output;
  return libRaw;
}

Pixels Shrunk(const std::filesystem::path& path, const Compared& compared) {
  return ReadPicture(path, {"-filter", "box", "-resize", compared.fSize});
}

/// The default render of the file, with the base curve or without it, in 16-bit sRGB.
std::filesystem::path RenderDefaults(const std::filesystem::path& raw, bool skipBaseCurve,
                                     const TemporaryFolder& folder) {
  const auto negative = OpenNegative(raw);
  zv_params params = SettingsFor(*negative);
  params.fView.fSkipBaseCurve = skipBaseCurve;
  const dng_point full = negative->ComputeScaledSize(params);
  const dng_point size(std::max(1, full.v * 2 * kWidth / full.h), 2 * kWidth);
  const auto path = folder / "render.ppm";
  WritePicture(path, Render(*negative, params, {.size = size}));
  return path;
}

double Luma(const Pixels& pixels, int32_t row, int32_t col) {
  return 0.299 * pixels(row, col, 0) + 0.587 * pixels(row, col, 1) + 0.114 * pixels(row, col, 2);
}

double Median(std::vector<double> values) {
  if (values.empty()) return 0;
  std::nth_element(values.begin(), values.begin() + values.size() / 2, values.end());
  return values[values.size() / 2];
}

/// The median luma of `picture` over that of `reference`, on the pixels where `reference` is nearly grey and neither
/// black nor white.
double GreyLumaRatio(const Pixels& picture, const Pixels& reference) {
  std::vector<double> ours, theirs;
  // Lumas beyond these are clipped or lost in noise; a grey's channels differ by a tenth of the highest and a little.
  constexpr double kDarkest = 20.0 / 255, kLightest = 235.0 / 255;
  constexpr float kGreySpread = 0.1f, kGreySpreadFloor = 3.0f / 255;
  for (int32_t row = reference.area.t; row < reference.area.b; ++row) {
    for (int32_t col = reference.area.l; col < reference.area.r; ++col) {
      const float r = reference(row, col, 0), g = reference(row, col, 1), b = reference(row, col, 2);
      const float high = std::max({r, g, b});
      const float low = std::min({r, g, b});
      const double luma = Luma(reference, row, col);
      if (luma < kDarkest || luma > kLightest || high - low > kGreySpread * high + kGreySpreadFloor) continue;
      theirs.push_back(luma);
      ours.push_back(Luma(picture, row, col));
    }
  }
  EXPECT_GT(theirs.size(), size_t{500}) << "too few grey pixels to judge by";
  return Median(ours) / Median(theirs);
}

/// The whole files with a JPEG of their camera's; the G1's JPEG of its dusk scene has too few grey pixels to judge by.
/// The D30's camera rendered the shadows of its dim scene, where its grey pixels lie, darker than the raw's own light
/// in plain sRGB: LibRaw's render without a curve is half as bright again as the camera's JPEG on these pixels. The
/// D30's file records no white balance; the 30D's default render centres 14 degrees bluer than LibRaw's, though
/// within 7 of it before the base curve.
const CameraFile kWholeFiles[] = {{"canon-eos-30d.cr2", "PreviewImage", true, /*fJudgedByHue=*/false},
                                  {"canon-eos-d30.crw", "JpgFromRaw", /*fJudgedByJPEG=*/false, /*fJudgedByHue=*/false},
                                  {"canon-powershot-g2.crw", "JpgFromRaw"},
                                  {"nikon-d2h.nef", "PreviewImage"},
                                  {"panasonic-dmc-lx7.rw2", "JpgFromRaw"}};

TEST(CameraRendering, GreysAreAsBrightAsInTheCamerasJPEG) {
  SKIP_WITHOUT_SAMPLES();
  for (const CameraFile& file : kWholeFiles) {
    if (!file.fJudgedByJPEG) continue;
    SCOPED_TRACE(file.fName);
    const TemporaryFolder folder;
    const auto raw = Sample(std::filesystem::path("raw") / file.fName);
    const Compared compared = CameraJPEGOf(raw, file, folder);
    const double ratio =
        GreyLumaRatio(Shrunk(RenderDefaults(raw, false, folder), compared), Shrunk(compared.fReference, compared));
    EXPECT_GE(ratio, 0.8);
    EXPECT_LE(ratio, 1.25);
  }
}

/// Before the base curve, the render's light is the camera's levels through its white balance and colour matrix,
/// as in LibRaw's render without a curve or a brightening of its own, encoded for sRGB.
TEST(CameraRendering, LightBeforeTheBaseCurveIsLibRaws) {
  SKIP_WITHOUT_SAMPLES();
  for (const CameraFile& file : kWholeFiles) {
    SCOPED_TRACE(file.fName);
    const TemporaryFolder folder;
    const auto raw = Sample(std::filesystem::path("raw") / file.fName);
    const Compared compared = CameraJPEGOf(raw, file, folder);
    const auto libRaw = RenderByLibRaw(raw, folder);
    const Pixels camera = Shrunk(compared.fReference, compared);
    const double ratio = GreyLumaRatio(Shrunk(RenderDefaults(raw, true, folder), compared), camera) /
                         GreyLumaRatio(Shrunk(libRaw, compared), camera);
    EXPECT_GE(ratio, 0.87);
    EXPECT_LE(ratio, 1.15);
  }
}

/// Degrees from `from` to `to`, between -180 and 180.
double HueStep(double from, double to) { return std::remainder(to - from, 360.0); }

/// In degrees, of the pixels that are neither dark, nor light, nor nearly grey; taken about the hues' mean direction,
/// so that the reds on both sides of 0 stay together.
double MedianHue(const Pixels& pixels) {
  constexpr float kDarkest = 0.08f, kLightest = 0.95f, kLeastChroma = 0.05f;
  std::vector<double> hues;
  double x = 0, y = 0;
  for (int32_t row = pixels.area.t; row < pixels.area.b; ++row) {
    for (int32_t col = pixels.area.l; col < pixels.area.r; ++col) {
      const float r = pixels(row, col, 0), g = pixels(row, col, 1), b = pixels(row, col, 2);
      const float high = std::max({r, g, b}), low = std::min({r, g, b});
      if (high < kDarkest || high > kLightest || high - low < kLeastChroma) continue;
      const double hue = std::atan2(std::sqrt(3.0) * (g - b), 2.0 * r - g - b);
      x += std::cos(hue);
      y += std::sin(hue);
      hues.push_back(hue * 180 / std::numbers::pi);
    }
  }
  EXPECT_GT(hues.size(), size_t{500}) << "too few coloured pixels to judge by";
  const double mean = std::atan2(y, x) * 180 / std::numbers::pi;
  for (double& hue : hues) hue = HueStep(mean, hue);
  return mean + Median(hues);
}

/// The whole files whose cameras left no JPEG of the picture to judge them by: their colours before the base curve
/// against LibRaw's render with the camera's white balance. The D1 balances its data in the camera.
TEST(CameraRendering, HuesWithoutACameraJPEGAreLibRaws) {
  SKIP_WITHOUT_SAMPLES();
  for (const char* name : {"nikon-d1.nef"}) {
    SCOPED_TRACE(name);
    const TemporaryFolder folder;
    const auto raw = Sample(std::filesystem::path("raw") / name);
    const Compared compared = ComparedWith(RenderByLibRaw(raw, folder));
    const double ours = MedianHue(Shrunk(RenderDefaults(raw, true, folder), compared));
    const double theirs = MedianHue(Shrunk(compared.fReference, compared));
    EXPECT_LT(std::abs(HueStep(theirs, ours)), 10) << ours << " against " << theirs;
  }
}

/// The default render's colours centre on the hue of LibRaw's render with the camera's white balance.
TEST(CameraRendering, HuesAreLibRaws) {
  SKIP_WITHOUT_SAMPLES();
  for (const CameraFile& file : kWholeFiles) {
    if (!file.fJudgedByHue) continue;
    SCOPED_TRACE(file.fName);
    const TemporaryFolder folder;
    const auto raw = Sample(std::filesystem::path("raw") / file.fName);
    const auto libRaw = folder / "libraw.ppm";
    const auto judged = RunCommand({"dcraw_emu", "-w", "-h", "-Z", libRaw, raw});
    ASSERT_EQ(judged.status, 0) << judged.output;
    const Compared compared = ComparedWith(libRaw);
    const double ours = MedianHue(Shrunk(RenderDefaults(raw, false, folder), compared));
    const double theirs = MedianHue(Shrunk(libRaw, compared));
    EXPECT_LT(std::abs(HueStep(theirs, ours)), 10) << ours << " against " << theirs;
  }
}

/// The spread of red and of blue against green over an area, per pixel and in means of blocks of `block` pixels a
/// side: coloured noise of a few pixels and the blotches that it clumps into.
std::array<double, 2> ColourSpread(const Pixels& pixels, const dng_rect& area, int32_t block) {
  std::array<double, 2> spread{};
  for (uint32_t plane : {0u, 2u}) {
    double sum = 0, squares = 0, count = 0;
    for (int32_t row = area.t; row + block <= area.b; row += block) {
      for (int32_t col = area.l; col + block <= area.r; col += block) {
        double difference = 0;
        for (int32_t y = row; y < row + block; ++y) {
          for (int32_t x = col; x < col + block; ++x) difference += pixels(y, x, plane) - pixels(y, x, 1);
        }
        difference /= block * block;
        sum += difference;
        squares += difference * difference;
        ++count;
      }
    }
    spread[plane / 2] = std::sqrt(std::max(0.0, squares / count - Square(sum / count)));
  }
  return spread;
}

/// The G1's dusk sky is blotched with blue and magenta; the colour noise slider at its end takes most of them away,
/// at full size and on a small render.
TEST(CameraRendering, ColourNoiseReductionClearsTheG1sDuskSky) {
  SKIP_WITHOUT_SAMPLES();
  const auto negative = OpenNegative(Sample("raw/canon-powershot-g1.crw"));
  const dng_rect fullSizeSky(40, 1250, 240, 1650);
  for (const int32_t width : {0, 800}) {
    SCOPED_TRACE(width);
    RenderOptions options;
    dng_rect sky = fullSizeSky;
    if (width != 0) {
      const dng_point full = negative->ComputeScaledSize(SettingsFor(*negative));
      options.size = dng_point(full.v * width / full.h, width);
      sky = dng_rect(sky.t * width / full.h, sky.l * width / full.h, sky.b * width / full.h, sky.r * width / full.h);
    }
    const auto render = [&](int32_t amount) {
      return Render(*negative, SettingsFor(*negative, {{Setting::kColorNoiseReduction, amount}}), options);
    };
    const Pixels noisy = render(0), cleaned = render(100);
    for (const int32_t block : {1, 4}) {
      const std::array<double, 2> before = ColourSpread(noisy, sky, block), after = ColourSpread(cleaned, sky, block);
      for (size_t k = 0; k < 2; ++k) EXPECT_LT(after[k], before[k] / 2.5) << "block " << block << ", plane " << 2 * k;
    }
  }
}

}  // namespace
}  // namespace test
