/*
 * Tests rectangles, orientations and tile iterators, mostly by setting them against a slower or
 * independent description: matrices for orientations, a brute-force grid for tiles. The rest
 * probes the ends of the 32-bit coordinates, where a size or a next tile no longer fits.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <vector>

#include "foundation/core/orientation.h"
#include "foundation/core/rect.h"
#include "foundation/core/tile_iterator.h"
#include "foundation/math/matrix.h"
#include "support/raises.h"

namespace {

TEST(Rect, RefusesSizesThatOverflow) {
  EXPECT_RAISES(kErrorProgram, dng_rect(0, INT32_MIN, 1, INT32_MAX));
  EXPECT_RAISES(kErrorOverflow, dng_rect(0, 0, 9, 9) + dng_point(INT32_MAX, 0));

  dng_rect widened(0, 0, 1, INT32_MAX);
  // Writing a member goes around the constructor's check, so W() has to check again: the width is
  // now INT32_MAX + 1. A rectangle with its sides reversed merely counts as having width 0.
  widened.l = -1;
  EXPECT_RAISES(kErrorProgram, widened.W());
  EXPECT_EQ(dng_rect(0, 9, 5, 2).W(), 0U);
}

TEST(Rect, EmptyOperandsVanishFromUnionsAndIntersections) {
  const dng_rect box(0, 0, 10, 10);
  EXPECT_EQ(box & dng_rect(5, -5, 20, 7), dng_rect(5, 0, 10, 7));
  EXPECT_TRUE((box & dng_rect(20, 20, 30, 30)).IsZero());
  EXPECT_EQ(box | dng_rect(5, -5, 20, 7), dng_rect(0, -5, 20, 10));
  // The first rectangle has no rows, so it must not stretch the union to column 90.
  EXPECT_EQ(dng_rect(50, 50, 50, 90) | box, box);
}

TEST(Orientation, ComposesAndInvertsLikeItsMatrices) {
  for (uint32_t first = 0; first < 8; ++first) {
    const dng_orientation a(first);
    EXPECT_EQ(a + a.Inverse(), dng_orientation::kNormal);
    EXPECT_EQ(dng_orientation::FromTIFF(a.GetTIFF()), a);
    for (uint32_t second = 0; second < 8; ++second) {
      const dng_orientation b(second);
      // a + b means a first and then b. Matrices apply from the right, so their product is written
      // the other way round.
      EXPECT_EQ((a + b).ToMatrix(true), b.ToMatrix(true) * a.ToMatrix(true)) << first << " then " << second;
    }
  }
}

TEST(Orientation, PlacesTheFirstPixelWhereTIFFSays) {
  const dng_point_real64 corners[] = {{0, 0}, {0, 1}, {1, 1}, {1, 0}};
  for (uint32_t value = 1; value <= 8; ++value) {
    const auto orientation = dng_orientation::FromTIFF(value);
    // TIFF values 1 to 4 put the first pixel at the top left, top right, bottom right and bottom
    // left. Values 5 to 8 go through the same corners with rows and columns exchanged, which is
    // what FlipD reports.
    EXPECT_EQ(MapAffine(orientation.ToMatrix(false), {0, 0}), corners[(value - 1) % 4]) << value;
    EXPECT_EQ(orientation.FlipD(), value > 4);
  }
  // TIFF has no orientation 0; it is read as normal.
  EXPECT_EQ(dng_orientation::FromTIFF(0), dng_orientation::kNormal);
}

// Takes the base by reference, so that forward and reverse iterators can both be passed as
// temporaries without being sliced.
std::vector<dng_rect> AllTiles(dng_base_tile_iterator&& tiles) {
  std::vector<dng_rect> all;
  for (const dng_rect& tile : tiles) all.push_back(tile);
  return all;
}

TEST(TileIterator, CutsAnyAreaAlongTheGrid) {
  std::mt19937 random(1);
  const auto pick = [&](int32_t low, int32_t high) { return std::uniform_int_distribution(low, high)(random); };
  for (int trial = 0; trial < 200; ++trial) {
    const dng_rect cell = dng_rect(dng_point(pick(1, 9), pick(1, 9))) + dng_point(pick(-20, 20), pick(-20, 20));
    // Sides may be 0, in which case no tile is expected.
    const dng_rect area = dng_rect(dng_point(pick(0, 20), pick(0, 20))) + dng_point(pick(-20, 20), pick(-20, 20));

    std::vector<dng_rect> expected;
    // Wide enough for the worst case: with cells 1 high starting at 20, row -40 begins at -20, the
    // lowest an area can start, and cells starting at -20 reach 40 with row 60, the highest it can
    // end.
    for (int32_t row = -40; row <= 60; ++row) {
      for (int32_t col = -40; col <= 60; ++col) {
        const dng_rect piece = (cell + dng_point(row * cell.Size().v, col * cell.Size().h)) & area;
        if (piece.NotEmpty()) expected.push_back(piece);
      }
    }
    ASSERT_EQ(AllTiles(dng_tile_iterator(cell, area)), expected);
    std::ranges::reverse(expected);
    ASSERT_EQ(AllTiles(dng_tile_reverse_iterator(cell, area)), expected);
  }
}

TEST(TileIterator, ReachesTheEndOfTheCoordinates) {
  const dng_rect area(0, INT32_MAX - 10, 1, INT32_MAX);
  // The area is 10 columns wide and the tiles 8, so the second is cut to 2. Uncut it would end
  // beyond INT32_MAX. Given a size and no cell, the grid starts at the area's corner.
  const std::vector expected = {dng_rect(0, area.l, 1, area.l + 8), dng_rect(0, area.l + 8, 1, area.r)};
  EXPECT_EQ(AllTiles(dng_tile_iterator(dng_point(256, 8), area)), expected);
}

}  // namespace
