// The textures that the build draws for the frames, as the frames and ImageMagick read them.

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <set>

#include "foundation/host/engine_host.h"
#include "foundation/platform/folders.h"
#include "stages/frames/frame_styles.h"
#include "stages/frames/frame_texture.h"
#include "support/images.h"

namespace {

std::filesystem::path Borders() { return std::filesystem::path(std::string(GetEngineFolderPath())) / "borders"; }

// Gathers the file names from the styles themselves, starting at style 1, so a texture that a
// style begins to use is checked without being listed here. The set merges files that several
// pieces share.
std::set<std::string> NamedTextures() {
  std::set<std::string> names;
  for (int32_t index = 1; index < kFrameStyleCount; ++index) {
    for (const frameParam& frame : BuildFrameStyle(index).frames) {
      if (!frame.detail.texture.texture_file.empty()) names.insert(frame.detail.texture.texture_file);
    }
  }
  return names;
}

/// The texture as it was drawn.
std::shared_ptr<const FrameTextureFile> Load(const std::string& name) {
  zv_host host;
  return ReadFrameTexture(host, name);
}

/// The mean difference of neighbouring samples across the wrap, over that of all neighbours inside.
double SeamRatio(const std::vector<float>& plane, int32_t rows, int32_t cols, bool acrossColumns) {
  // The samples are stored row by row. A line is a row when walking across columns and a column
  // otherwise, so the same loops serve both directions.
  const auto at = [&](int32_t line, int32_t step) {
    return acrossColumns ? plane[size_t(line) * cols + step] : plane[size_t(step) * cols + line];
  };
  const int32_t lines = acrossColumns ? rows : cols, steps = acrossColumns ? cols : rows;
  double seam = 0, inside = 0;
  for (int32_t line = 0; line < lines; ++line) {
    seam += std::abs(at(line, steps - 1) - at(line, 0));
    for (int32_t step = 1; step < steps; ++step) inside += std::abs(at(line, step) - at(line, step - 1));
  }
  // Each line has one pair across the wrap and steps - 1 inside, hence the division. The small
  // addend gives a flat plane a ratio of 1 instead of 0/0. A ramp of 0 to 0.4 in five steps has a
  // seam of 0.4 against 0.1 inside, a ratio of 3.97, and fails the limit of 3.
  return (seam + 1e-3) / (inside / (steps - 1) + 1e-3);
}

void ExpectNoSeam(const std::string& name, const FramePlanes& texture) {
  // A name without a folder is a tile that repeats both ways. Within a folder, top and bottom
  // sides repeat along x, left and right sides along y, and other pieces are not checked for
  // seams.
  const bool tiles = name.find('/') == std::string::npos;
  const bool alongX = tiles || name.ends_with("TopSide.png") || name.ends_with("BottomSide.png");
  const bool alongY = tiles || name.ends_with("LeftSide.png") || name.ends_with("RightSide.png");
  std::vector<const std::vector<float>*> planes = {&texture.fColor[0], &texture.fColor[1], &texture.fColor[2]};
  // An opaque texture has an empty alpha plane, which must not be indexed.
  if (!texture.fAlpha.empty()) planes.push_back(&texture.fAlpha);
  for (const std::vector<float>* plane : planes) {
    if (alongX) {
      EXPECT_LT(SeamRatio(*plane, texture.fRows, texture.fCols, true), 3) << name;
    }
    if (alongY) {
      EXPECT_LT(SeamRatio(*plane, texture.fRows, texture.fCols, false), 3) << name;
    }
  }
}

/// Resampling mixes the colours of neighbours, so a clear pixel must not bring in another colour than the ink's.
void ExpectInkUnderClearPixels(const std::string& name, const FramePlanes& texture) {
  // Opaque textures have no clear pixels to look at. The film emulsions and the matte paper are
  // left out, so only the remaining textures are held to a nearly black ink.
  if (texture.fAlpha.empty() || name.starts_with("FilmEmulsion") || name == "matte_paper.png") return;
  float brightest = 0;
  for (size_t i = 0; i < texture.fAlpha.size(); ++i) {
    if (texture.fAlpha[i] == 0) brightest = std::max({brightest, texture.fColor[0][i], texture.fColor[2][i]});
  }
  EXPECT_LT(brightest, 0.05f) << name;
}

TEST(FrameTextures, EveryNamedTextureIsThereRepeatsWithoutASeamAndKeepsItsInk) {
  const std::set<std::string> names = NamedTextures();
  // The number is fixed, so adding or dropping a texture in the styles means changing it here too.
  EXPECT_EQ(names.size(), 63U);
  for (const std::string& name : names) {
    const std::shared_ptr<const FrameTextureFile> file = Load(name);
    ASSERT_TRUE(file) << name;
    const FramePlanes& texture = file->Full();
    // The reader keeps no transparency for a file that is opaque everywhere.
    const bool opaque = name.starts_with("wood_") || name == "matte_oldtimey.png" || name.starts_with("FilmOverlay");
    EXPECT_EQ(texture.fAlpha.empty(), opaque) << name;
    ExpectNoSeam(name, texture);
    ExpectInkUnderClearPixels(name, texture);
  }
}

TEST(FrameTextures, WoodsHaveTheirColours) {
  const std::pair<const char*, std::array<double, 3>> woods[] = {{"wood_medium_horiz.png", {183, 129, 91}},
                                                                 {"wood_dark_vert.png", {76, 41, 34}},
                                                                 {"wood_bleached_horiz.png", {233, 215, 197}},
                                                                 {"wood_darkred_vert.png", {83, 20, 7}},
                                                                 {"wood_oldtimey.png", {59, 33, 15}}};
  for (const auto& [name, mean] : woods) {
    // Dropping the alpha leaves three samples per pixel, which the stride of 3 below depends on.
    const test::Pixels pixels = test::ReadPicture(Borders() / name, {"-alpha", "off"});
    for (uint32_t plane = 0; plane < 3; ++plane) {
      double sum = 0;
      // The samples are interleaved, so plane 1 is at 1, 4, 7 and so on.
      for (size_t i = plane; i < pixels.samples.size(); i += 3) sum += pixels.samples[i];
      EXPECT_NEAR(sum / (double(pixels.samples.size()) / 3) * 255, mean[plane], 2.0) << name << " " << plane;
    }
  }
}

}  // namespace
