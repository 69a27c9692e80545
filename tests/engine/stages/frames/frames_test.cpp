/*
 * Checks picture frames from the catalogue down to pixels. The catalogue tests build styles by
 * index with BuildFrameStyle, then look at names and part counts, a round trip through stored
 * text, and where parts land on pictures of given sizes. The texture test recolours a few
 * hand-made pixels, and the geometry tests clip lines, probe shapes and place a frame on a cropped
 * or turned render. The tests share no state, so they can run in any order.
 */
#include <gtest/gtest.h>

#include <set>

#include "foundation/core/orientation.h"
#include "foundation/math/matrix.h"
#include "foundation/text/string.h"
#include "settings/frames/frames_params.h"
#include "settings/geometry/crop_params.h"
#include "stages/frames/frame_geometry.h"
#include "stages/frames/frame_styles.h"
#include "stages/frames/frame_texture.h"

namespace {

/// Evaluates a rectangle on a picture of that size, as (left, top, right, bottom).
std::array<double, 4> Place(const frameParamRect& rect, int32_t width, int32_t height) {
  const dng_rect_real64 r = EvaluateFrameRect(rect, width, height);
  return {r.l, r.t, r.r, r.b};
}

// The reference points into the style, so the style must outlive it: a temporary from
// BuildFrameStyle would leave it dangling. An index past the last part throws instead of reading
// beyond the vector.
const frameParamRect& AreaOf(const frameStyle& style, size_t index) {
  return style.frames.at(index).detail.masked_area.area.rect;
}

TEST(FrameCatalogue, HoldsEachStyleWithItsNameIdentifierAndParts) {
  struct Entry {
    int32_t index;
    std::string_view name;
    std::string_view id;
    size_t parts;
  };
  // Indexes 32 and -1 lie outside the catalogue and must give the same style without parts as
  // index 0, not an error.
  const Entry entries[] = {
      {0, "Normal", "", 0},
      {1, "Vignette", "vignette_ipad", 1},
      {3, "Bevel", "bevel_ipad", 9},
      {6, "Thin Black", "thinblack_ipad", 9},
      {8, "Circle Black", "circleblack_ipad", 2},
      {11, "Vert. Border", "borderedvertical_ipad", 4},
      {14, "Film", "filmoverlay_ipad", 6},
      {19, "Edge Stroke", "edgestroke_ipad", 6},
      {21, "Matte", "matte_ipad", 10},
      {22, "Modern", "modern_ipad", 9},
      {25, "Modern Matte", "modernmatte_ipad", 17},
      {27, "Bleached Matte", "bleachedwoodmatte_ipad", 28},
      {29, "Old Timey Matte", "oldtimeymatte_ipad", 13},
      {30, "Redwood", "redwood_ipad", 19},
      {31, "Redwood Matte", "redwoodmatte_ipad", 28},
      {32, "Normal", "", 0},
      {-1, "Normal", "", 0},
  };
  for (const Entry& entry : entries) {
    const frameStyle style = BuildFrameStyle(entry.index);
    EXPECT_EQ(style.name, entry.name) << entry.index;
    EXPECT_EQ(style.id, entry.id) << entry.index;
    EXPECT_EQ(style.frames.size(), entry.parts) << entry.index;
  }

  std::set<std::string> ids;
  // The set drops duplicates, so its size reaches kFrameStyleCount - 1 only when no two styles
  // from 1 upwards share an identifier. Index 0 is left out of the comparison.
  for (int32_t index = 1; index < kFrameStyleCount; ++index) ids.insert(BuildFrameStyle(index).id);
  EXPECT_EQ(ids.size(), size_t(kFrameStyleCount - 1));
}

TEST(FrameCatalogue, EveryStyleSurvivesTheStoredText) {
  for (int32_t index = 1; index < kFrameStyleCount; ++index) {
    // The parts are added one by one and the index set, then the whole goes through Print and
    // Parse. Comparing the objects finds values lost on the way; printing the parsed copy again
    // also finds a difference in the text that equality of the objects would not show.
    zv_frames_params frames;
    for (const frameParam& frame : BuildFrameStyle(index).frames) frames.AddFrameParam(frame);
    frames.SetBorderIndex(index);
    dng_string_list lines;
    frames.Print(lines);
    zv_frames_params parsed;
    parsed.Parse(lines);
    EXPECT_EQ(parsed, frames) << index;
    EXPECT_EQ(parsed.Frames().size(), frames.Frames().size()) << index;
    dng_string_list again;
    parsed.Print(again);
    // This must stop the test on failure, because the loop below reads `again` up to the count of
    // `lines`.
    ASSERT_EQ(again.Count(), lines.Count()) << index;
    for (uint32_t k = 0; k < lines.Count(); ++k) EXPECT_EQ(again[k], lines[k]) << index << " " << k;
  }
}

TEST(FrameCatalogue, PlacesPartsWhereTheirStylesSay) {
  // Film Emulsion's top-left corner, top side and top-right corner on a 4500 x 3000 picture.
  const frameStyle emulsion = BuildFrameStyle(15);
  const auto near = [](std::array<double, 4> a, std::array<double, 4> b) {
    for (size_t k = 0; k < 4; ++k)
      if (std::abs(a[k] - b[k]) > 0.01) return false;
    return true;
  };
  // The three parts meet without gap or overlap: the corner ends at 1028 where the side begins,
  // and the side ends at 3941 where the right corner begins. Only their depths differ: 315, 199
  // and 809.
  EXPECT_TRUE(near(Place(AreaOf(emulsion, 0), 4500, 3000), {0, 0, 1028, 315}));
  EXPECT_TRUE(near(Place(AreaOf(emulsion, 1), 4500, 3000), {1028, 0, 3941, 199}));
  EXPECT_TRUE(near(Place(AreaOf(emulsion, 2), 4500, 3000), {3941, 0, 4500, 809}));
  EXPECT_EQ(emulsion.frames[1].detail.texture.texture_file, "FilmEmulsion/FilmEmulsionTopSide.png");

  // Redwood Matte on 3000 x 2000: the top bevel, the mat's window and the photo's size.
  const frameStyle redwood = BuildFrameStyle(31);
  // The margins are symmetric: 3000 - 224 = 2776 across and 2000 - 205.87 = 1794.13 down. The
  // bevel starts on the window's upper edge and is 6 pixels deep, 211.87 - 205.87.
  EXPECT_TRUE(near(Place(AreaOf(redwood, 1), 3000, 2000), {224, 205.87, 2776, 211.87}));
  EXPECT_TRUE(near(Place(redwood.frames[9].detail.masked_area.mask_areas.at(0).rect, 3000, 2000),
                   {224, 205.87, 2776, 1794.13}));
  const frameParamSize& photo = redwood.frames[0].resized_rect.size;
  // The photo fills the mat's window: 2776 - 224 = 2552 wide and, to rounding, 1794.13 - 205.87
  // high. Evaluate is given the length along its own axis first and the other length second, so
  // the arguments swap places for the height.
  EXPECT_NEAR(photo.width.Evaluate(3000, 2000), 2552, 0.01);
  EXPECT_NEAR(photo.height.Evaluate(2000, 3000), 1588.27, 0.01);

  // Old Timey on 4500 x 3000: the wood's opening and the dark line.
  const frameStyle timey = BuildFrameStyle(28);
  EXPECT_TRUE(
      near(Place(timey.frames[5].detail.masked_area.mask_areas.at(0).rect, 4500, 3000), {304, 304, 4196, 2696}));
  const frameParamLine& line = timey.frames[6].line;
  // The opening lies 304 pixels in from every side, as 4500 - 304 = 4196 and 3000 - 304 = 2696.
  // The line starts one pixel further in, at 305, but ends on the opening's right edge.
  EXPECT_NEAR(line.start.x.Evaluate(4500, 3000), 305, 0.01);
  EXPECT_NEAR(line.end.x.Evaluate(4500, 3000), 4196, 0.01);

  // Sizes follow the short side: Thin's bands on a portrait picture are as deep as on a landscape one.
  const frameStyle thin = BuildFrameStyle(5);
  // Element 3 is the bottom edge. The short side is 3000 in both calls, so the depth stays 64
  // although the height changes from 4500 to 3000.
  EXPECT_NEAR(Place(AreaOf(thin, 5), 3000, 4500)[3], 64, 0.01);
  EXPECT_NEAR(Place(AreaOf(thin, 5), 4500, 3000)[3], 64, 0.01);
}

TEST(FrameCatalogue, BlackVariantsDifferOnlyInColour) {
  for (const auto& [plain, black] : {std::pair(3, 4), std::pair(5, 6), std::pair(7, 8)}) {
    frameStyle white = BuildFrameStyle(plain), dark = BuildFrameStyle(black);
    ASSERT_EQ(white.frames.size(), dark.frames.size());
    for (size_t k = 0; k < white.frames.size(); ++k) {
      // The colours are reset in both copies, so the comparison that follows covers every other
      // field that equality looks at. A colour stored in some further field would make the
      // variants differ here.
      for (frameParam* frame : {&white.frames[k], &dark.frames[k]}) {
        frame->detail.gradient.start_color = frame->detail.gradient.end_color = frame->misc.color = {};
      }
      EXPECT_EQ(white.frames[k], dark.frames[k]) << plain << " " << k;
    }
  }
}

FramePlanes Pixels(std::vector<std::array<float, 3>> colors) {
  // One row with as many columns as there are colours. Each plane gets its values in the order of
  // the list, so index i in all three planes is the i-th colour, which is how At reads it back.
  FramePlanes planes{1, int32_t(colors.size()), {}, {}};
  for (const auto& color : colors) {
    for (size_t k = 0; k < 3; ++k) planes.fColor[k].push_back(color[k]);
  }
  return planes;
}

std::array<float, 3> At(const FramePlanes& planes, size_t i) {
  return {planes.fColor[0][i], planes.fColor[1][i], planes.fColor[2][i]};
}

TEST(FrameTextureColors, TurnHuesOrMapTheNamedInk) {
  const auto near = [](std::array<float, 3> a, std::array<float, 3> b) {
    return std::abs(a[0] - b[0]) < 1e-5 && std::abs(a[1] - b[1]) < 1e-5 && std::abs(a[2] - b[2]) < 1e-5;
  };
  FramePlanes turned = Pixels({{1, 0, 0}, {0.5f, 0.5f, 0.5f}, {0.2f, 0.4f, 0.8f}});
  // The shift counts sixths of the hue circle, so 3 is half a turn: red becomes cyan and grey,
  // having no hue, stays. The third colour turns to (0.8, 0.6, 0.2) and comes back with -3.
  ShiftTextureHue(turned, 3);
  EXPECT_TRUE(near(At(turned, 0), {0, 1, 1}));
  EXPECT_TRUE(near(At(turned, 1), {0.5f, 0.5f, 0.5f}));
  FramePlanes back = turned;
  ShiftTextureHue(back, -3);
  EXPECT_TRUE(near(At(back, 2), {0.2f, 0.4f, 0.8f}));

  // Black ink takes the shift as its hue; a dark grey beyond the tolerance keeps its colour; a match that is not
  // enabled ends the search.
  TextureColorMap map = {{{7, 0, 0}, {true, 7, 0.5f, 0.6f}}, {{7, 0, 1}, {false, 7, -1, -1}}};
  FramePlanes ink = Pixels({{0, 0, 0}, {0.02f, 0.02f, 0.02f}, {1, 1, 1}});
  // Keys and targets are hue, saturation and value. Black gets hue 3 from the shift, saturation
  // 0.5 and value 0.6: the largest channel is 0.6, the smallest 0.6 x (1 - 0.5) = 0.3, and cyan
  // has red as the smallest.
  MapTextureColors(ink, 3, map);
  EXPECT_TRUE(near(At(ink, 0), {0.3f, 0.6f, 0.6f}));
  EXPECT_TRUE(near(At(ink, 1), {0.02f, 0.02f, 0.02f}));
  EXPECT_TRUE(near(At(ink, 2), {1, 1, 1}));
  map[{7, 0, 1}] = {true, 0, 1, 1};
  // White has no saturation, so it matches this entry as well as {7, 0, 1}. This one is met first
  // and is not enabled, so white stays until the entry is erased; then the other one turns it into
  // pure red. The calls change `ink` in place, which is why only the white pixel, still untouched,
  // is looked at.
  map[{0, 0, 1}] = {false, 0, 0, 0};
  MapTextureColors(ink, 3, map);
  EXPECT_TRUE(near(At(ink, 2), {1, 1, 1}));
  map.erase({0, 0, 1});
  MapTextureColors(ink, 3, map);
  EXPECT_TRUE(near(At(ink, 2), {1, 0, 0}));
}

TEST(FrameGeometry, ClipsLinesToRectangles) {
  struct Case {
    std::array<int32_t, 4> line;
    bool inside;
    std::array<int32_t, 4> clipped;
  };
  const Case cases[] = {
      {{2, 3, 15, 18}, true, {2, 3, 15, 18}},
      {{-10, 5, 10, 5}, true, {0, 5, 10, 5}},
      {{-10, -10, 30, 30}, true, {0, 0, 20, 20}},
      {{10, 25, 10, 40}, false, {}},
      {{-5, -1, -1, -5}, false, {}},
      {{-100000, 10, 100000, 10}, true, {0, 10, 20, 10}},
      // 3 x 49 / 49 exactly: through the reciprocal of 49 it would be 2.9999999999999996, and the end a pixel off.
      {{0, -3, 49, 46}, true, {3, 0, 20, 17}},
  };
  for (const Case& c : cases) {
    // The binding copies the ends, because ClipLineToRect moves them in place; c.line keeps the
    // original for the messages. Edges at 0 and 20 both belong to the rectangle. Ends of a line
    // that misses it are not compared.
    auto [x0, y0, x1, y1] = c.line;
    ASSERT_EQ(ClipLineToRect(x0, y0, x1, y1, 0, 0, 20, 20), c.inside) << c.line[0] << "," << c.line[1];
    if (c.inside) {
      EXPECT_EQ((std::array{x0, y0, x1, y1}), c.clipped) << c.line[0] << "," << c.line[1];
    }
  }
}

TEST(FrameGeometry, ShapesHoldTheirCornersOrQuarters) {
  // The rectangle is top, left, bottom, right, thus rows 10 to 20 and columns 0 to 10, while
  // Contains takes x before y: (0, 10) is the upper left corner.
  const auto shape = [](FrameAreaType type, uint8_t quad) { return FrameShape{type, {10, 0, 20, 10}, quad}; };
  using enum FrameAreaType;
  EXPECT_TRUE(shape(kTriangle, 1).Contains(0, 10));
  EXPECT_FALSE(shape(kTriangle, 1).Contains(10, 20));
  EXPECT_TRUE(shape(kTriangle, 9).Contains(10, 20));
  EXPECT_TRUE(shape(kTriangle, 2).Contains(9, 11));
  EXPECT_FALSE(shape(kTriangle, 2).Contains(1, 19));
  EXPECT_FALSE(shape(kTriangle, 0).Contains(5, 15));
  EXPECT_TRUE(shape(kEllipse, 15).Contains(5, 15));
  EXPECT_FALSE(shape(kEllipse, 15).Contains(0.5, 10.5));
  // The bits are not numbered alike for both shapes. For a triangle, bit 1 holds the upper left
  // corner; for an ellipse, bit 8 holds a point at the upper left and bit 1 one at the lower
  // right.
  EXPECT_TRUE(shape(kEllipse, 8).Contains(3, 13));
  EXPECT_FALSE(shape(kEllipse, 8).Contains(7, 17));
  EXPECT_TRUE(shape(kEllipse, 1).Contains(7, 17));
  EXPECT_FALSE(MakeFrameShape({FrameAreaType::kNone, {}, 0}, 10, 10));
}

TEST(FrameGeometry, FramesTheCropOnePixelOutside) {
  zv_crop_params crop;
  crop.fTop = 0.1, crop.fLeft = 0.1, crop.fBottom = 0.9, crop.fRight = 0.7, crop.fAngle = 0;
  const FramePlacement placement = PlaceFrame({1000, 2000}, crop, 2.0, {}, false);
  // Columns 200 to 1400 and rows 100 to 900 are kept, 1200 x 800, and one more pixel on each side
  // makes 1202 x 802. The frame's origin therefore lies at (199, 99) of the render.
  EXPECT_EQ(placement.fWidth, 1202);
  EXPECT_EQ(placement.fHeight, 802);
  const FramePoint origin = placement.fToPixel(0, 0);
  EXPECT_DOUBLE_EQ(origin.x, 199);
  EXPECT_DOUBLE_EQ(origin.y, 99);

  // With the last argument true the crop is ignored: the frame takes the whole render, without the
  // extra pixel, and positions map onto themselves.
  const FramePlacement whole = PlaceFrame({1000, 2000}, crop, 2.0, {}, true);
  EXPECT_EQ(whole.fWidth, 2000);
  EXPECT_EQ(whole.fHeight, 1000);
  EXPECT_DOUBLE_EQ(whole.fToFrame(37, 11).x, 37);
  EXPECT_DOUBLE_EQ(whole.fToFrame(37, 11).y, 11);
}

TEST(FrameGeometry, FrameCornersFollowEveryOrientation) {
  // The render's pixel that each orientation shows at the top-left corner and at the right end of the top row.
  constexpr int32_t kRows = 60, kCols = 100;
  for (uint32_t code = 0; code < 8; ++code) {
    const dng_orientation orientation(code);
    const FramePlacement placement = PlaceFrame({kRows, kCols}, {}, 1, orientation, true);
    const dng_matrix upright = orientation.ToMatrix(true);  // unit square onto itself, on (h, v, 1)
    const auto shownAt = [&](double x, double y) {
      // The point of the unit square that lands at (x, y) of the upright picture.
      const dng_matrix inverse = Invert(upright);
      // The point is scaled to the unit square, turned back, and scaled by the render's own sides.
      // For a plain transpose the frame is 60 wide, so (60, 0) becomes (1, 0), then (0, 1), then
      // column 0 and row 60.
      const double u = x / placement.fWidth, v = y / placement.fHeight;
      return FramePoint{(inverse[0][0] * u + inverse[0][1] * v + inverse[0][2]) * kCols,
                        (inverse[1][0] * u + inverse[1][1] * v + inverse[1][2]) * kRows};
    };
    EXPECT_EQ(placement.fWidth, orientation.FlipD() ? kRows : kCols) << code;
    // Two corners are enough to tell all eight orientations apart: the first says which corner of
    // the render is shown at the top left, the second in which of two directions the top row runs.
    for (const auto& [x, y] : {std::pair(0.0, 0.0), std::pair(double(placement.fWidth), 0.0)}) {
      const FramePoint expected = shownAt(x, y);
      const FramePoint actual = placement.fToPixel(x, y);
      EXPECT_NEAR(actual.x, expected.x, 1e-9) << code << " at " << x;
      EXPECT_NEAR(actual.y, expected.y, 1e-9) << code << " at " << x;
    }
  }
}

}  // namespace
