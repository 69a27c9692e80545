/*
 * Renders frames over flat greys or a drawn scene and compares the result with the frameless
 * render or with expected levels. Frame pieces are either taken from a built-in style or put
 * together by hand, then added to the settings that the render reads. Textures made for a test are
 * written below the engine's own border folder, because frames name their files relative to it.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>

#include "foundation/platform/folders.h"
#include "stages/frames/frame_styles.h"
#include "support/byte_picture.h"
#include "support/files.h"
#include "support/renders.h"

namespace {

using test::Pixels;

// The size gives rows first: 120 rows by 181 columns. A flat picture makes any change in a sample
// the frame's doing.
std::unique_ptr<zv_negative> Gray(float level, dng_point size = {120, 181}) {
  return test::MakeTestNegative(size, [=](int32_t, int32_t) { return std::array{level, level, level}; });
}

zv_params WithFrames(const zv_negative& negative, const std::vector<frameParam>& frames) {
  zv_params params = test::SettingsFor(negative);
  for (const frameParam& frame : frames) params.fAdjust.fFrames.AddFrameParam(frame);
  return params;
}

// The texture file is left unset, and each test fills it in before rendering.
frameParam Piece(const frameParamRect& rect) {
  frameParam frame;
  frame.frame_style = FrameStyle::kScaledTexture;
  frame.detail.masked_area.area = {FrameAreaType::kRectangle, rect, 0};
  frame.detail.texture.texture_fill_mode = 2;
  return frame;
}

// Corners in fractions of the picture. Of 181 columns it covers about the first 90, so tests read
// column 10 or 20 as framed and column 150 as untouched.
constexpr frameParamRect kLeftHalf{{{0}, {0}}, {{0.5f}, {1}}};

/// Textures of the test's own, among the engine's, removed at the end.
class OwnTextures {
 public:
  // The process number keeps test programs that run at the same time from writing into, or
  // deleting, each other's folder.
  OwnTextures() : fFolder("test_" + std::to_string(getpid())) {
    std::filesystem::create_directories(Borders() / fFolder);
  }
  // Runs also when an assertion leaves the test early, so nothing stays behind among the engine's
  // files.
  ~OwnTextures() { std::filesystem::remove_all(Borders() / fFolder); }

  /// Made by ImageMagick from the arguments that describe the picture and its format.
  std::string Make(const std::string& name, const std::vector<std::string>& arguments) const {
    // The last argument is the output format and becomes a prefix of the path, as in
    // PNG64:folder/veil.png, which stops ImageMagick from choosing the format itself. The list
    // must therefore not be empty.
    std::vector<std::string> command = {"convert"};
    command.insert(command.end(), arguments.begin(), arguments.end() - 1);
    command.push_back(arguments.back() + ":" + (Borders() / fFolder / name).string());
    EXPECT_EQ(test::RunCommand(command).status, 0);
    // Returned relative to the border folder, in the form that a frame's texture field takes.
    return fFolder + "/" + name;
  }

 private:
  static std::filesystem::path Borders() {
    return std::filesystem::path(std::string(GetEngineFolderPath())) / "borders";
  }

  std::string fFolder;
};

TEST(FrameRender, SixteenBitAndFloatTilesAgreeForAnyTiling) {
  const auto negative = test::MakeTestNegative(test::MakeScene(181, 120));
  for (const int32_t style : {8, 16, 19, 27, 31}) {
    SCOPED_TRACE(style);
    const zv_params params = WithFrames(*negative, BuildFrameStyle(style).frames);
    EXPECT_TRUE(test::RendersAlikeForAnyTiling(*negative, params));
    const Pixels sixteen = test::Render(*negative, params);
    // The limit of 0.004 is about one step of an 8-bit sample, 1/255.
    EXPECT_LT(test::MaxDifference(test::Render(*negative, params, {.bufferType = BufferType::k32}), sixteen), 0.004);
    // Makes sure that the frame was drawn; two renders without any frame would agree just as well.
    EXPECT_GT(test::MaxDifference(test::Render(*negative, test::SettingsFor(*negative)), sixteen), 0.3);
  }
}

TEST(FrameRender, EveryStyleChangesThePictureInItsOwnWay) {
  const auto negative = test::MakeTestNegative(test::MakeScene(180, 120));
  std::vector<Pixels> renders;
  for (int32_t style = 0; style < kFrameStyleCount; ++style) {
    renders.push_back(test::Render(*negative, WithFrames(*negative, BuildFrameStyle(style).frames)));
  }
  // Style 0 is the reference for the others, so it is left out of the comparison in pairs. Each
  // remaining pair is compared once.
  for (size_t a = 1; a < renders.size(); ++a) {
    EXPECT_GT(test::MaxDifference(renders[a], renders[0]), 0.1) << a;
    for (size_t b = a + 1; b < renders.size(); ++b)
      EXPECT_GT(test::MaxDifference(renders[a], renders[b]), 0.02) << a << " " << b;
  }
}

TEST(FrameRender, AFrameColourTakesThePlaceOfTheStylesOwn) {
  const auto negative = Gray(0.5f);
  zv_params params = WithFrames(*negative, BuildFrameStyle(13).frames);
  params.fAdjust.fFrames.SetFrameColor({255, 0, 0, 1});
  const Pixels snapshot = test::Render(*negative, params);
  // Row 118 of 120 lies in the frame's lower band, where the given colour must arrive unmixed.
  EXPECT_EQ(snapshot.Level8(118, 90, 0), 255);
  EXPECT_EQ(snapshot.Level8(118, 90, 1), 0);

  // A wood takes the colour's hue: its reds turn blue.
  const auto wood = [&](frameParamColor color) {
    zv_params wooden = WithFrames(*negative, BuildFrameStyle(23).frames);
    wooden.fAdjust.fFrames.SetFrameColor(color);
    const Pixels pixels = test::Render(*negative, wooden);
    double red = 0, blue = 0;
    // Summing a whole row near the top evens out the grain. The limit of 10 over 181 columns is a
    // mean difference of about 0.055 per sample.
    for (int32_t col = 0; col < 181; ++col) red += pixels(3, col, 0), blue += pixels(3, col, 2);
    return blue - red;
  };
  // Without a frame colour the wood keeps its own reddish tone, which proves that the blue below
  // comes from the colour that was set.
  EXPECT_LT(wood(kNoFrameColor), -10);
  EXPECT_GT(wood({0, 0, 255, 1}), 10);
}

// With both stops at 0.5 the gradient has no length, and dividing by it would give no usable
// colour. The start colour has to fill the piece on both sides of the stop.
TEST(FrameRender, AGradientWhoseStopsCoincidePaintsItsStartColour) {
  const auto negative = Gray(0.2f);
  frameParam frame;
  frame.frame_style = FrameStyle::kGradient;
  frame.detail.masked_area.area = {FrameAreaType::kRectangle, kLeftHalf, 0};
  frame.detail.gradient = {FrameGradientDirection::kVertical, {0.5f}, {255, 0, 0, 1}, {0.5f}, {0, 0, 255, 1}};
  const Pixels framed = test::Render(*negative, WithFrames(*negative, {frame}));
  // One row before the stop, one at it and one after it.
  for (const int32_t row : {0, 60, 119}) {
    EXPECT_EQ(framed.Level8(row, 10, 0), 255) << row;
    EXPECT_EQ(framed.Level8(row, 10, 2), 0) << row;
  }
  const Pixels plain = test::Render(*negative, test::SettingsFor(*negative));
  EXPECT_EQ(framed.Level8(60, 150, 0), plain.Level8(60, 150, 0));
}

TEST(FrameRender, TexturesDrawInTheirOwnColoursOrNotAtAll) {
  const auto negative = Gray(0);
  // Black underneath means that any light in the result comes from the texture.
  const OwnTextures textures;
  const Pixels plain = test::Render(*negative, test::SettingsFor(*negative));

  // A file that is missing, or whose name leads out of the folder, leaves the picture as it was.
  for (const char* name : {"none/missing.png", "../borders/wood_oldtimey.png"}) {
    frameParam piece = Piece(kLeftHalf);
    piece.detail.texture.texture_file = name;
    EXPECT_EQ(test::Render(*negative, WithFrames(*negative, {piece})), plain) << name;
  }

  // A grey file stands for three equal planes.
  frameParam grey = Piece(kLeftHalf);
  grey.detail.texture.texture_file =
      textures.Make("grey.png", {"-size", "8x8", "xc:gray50", "-type", "Grayscale", "-depth", "8", "PNG"});
  const Pixels greyed = test::Render(*negative, WithFrames(*negative, {grey}));
  // Half of 255 is 127.5, and the tolerance covers rounding either way. All planes are read
  // because a reader that filled only the first would show red.
  for (uint32_t plane = 0; plane < 3; ++plane) EXPECT_NEAR(greyed.Level8(50, 20, plane), 128, 2) << plane;
  EXPECT_EQ(greyed.Level8(50, 150, 0), plain.Level8(50, 150, 0));

  // A 16-bit transparency is read as such: white at half opacity over black is half of white's light.
  frameParam veil = Piece(kLeftHalf);
  veil.detail.texture.texture_file =
      textures.Make("veil.png", {"-size", "8x8", "xc:rgba(255,255,255,0.5)", "-depth", "16", "PNG64"});
  const Pixels veiled = test::Render(*negative, WithFrames(*negative, {veil}));
  // Blending the encoded values would give about 128 instead, so this also fixes that the mix is
  // made in linear light.
  EXPECT_NEAR(veiled.Level8(50, 20, 1), 188, 3);  // 0.5 linear, encoded as sRGB
}

TEST(FrameRender, TheVignetteOfAFrameLightensTheCornersOnly) {
  const auto negative = Gray(0.3f);
  const Pixels plain = test::Render(*negative, test::SettingsFor(*negative));
  const Pixels framed = test::Render(*negative, WithFrames(*negative, BuildFrameStyle(1).frames));
  // Row 60, column 90 is the middle of the picture, which the vignette must leave nearly alone.
  EXPECT_NEAR(framed(60, 90), plain(60, 90), 0.01);
  EXPECT_GT(framed(1, 1), plain(1, 1) + 0.3);
}

}  // namespace
