/*
 * Finds the opaque regions of a picture as polygons in fractions of its area, and carries them
 * through a warp. The mask is sorted into cells, translucent cells connected to the border are
 * flooded, and the outline of each remaining region is walked, simplified and scaled. A warp is
 * then applied to the outlines and not to the mask. Both results are kept in the negative's
 * caches, the warped one under the warp's fingerprint.
 */
#include "geometry/valid_area/transparency_polygons.h"

#include <algorithm>

#include "foundation/core/scalar.h"
#include "foundation/host/host.h"
#include "foundation/host/parallel_for.h"
#include "foundation/image/image.h"
#include "geometry/warp/warp_transform.h"
#include "negative/engine_negative.h"

namespace {

using Point = dng_point_real64;
using Polygons = std::vector<zv_polygon>;

constexpr dng_rect_real64 kUnitSquare(0, 0, 1, 1);
// Nine tenths, set between two 16-bit levels: 58982 counts as opaque and 58981 does not.
constexpr float kLeastOpaque = 58981.5f / 65535;
constexpr double kLeastShareOfArea = 0.005;
constexpr double kOutlineTolerance = 1.75;  ///< Pixels.

// Translucent cells that the flood does not reach are holes and count as part of the region around
// them. Traced cells are those of a region that an outline has passed.
enum class Cell : uint8_t { kOutside, kTranslucent, kOpaque, kTraced };

/// One cell for each pixel of the crop area, and a ring of outside around them.
class OpacityMap {
 public:
  OpacityMap(dng_host& host, const dng_image& mask, const dng_rect& area)
      : fSize(area.Size()), fRowStep(fSize.h + 2), fCells(fRowStep * (fSize.v + 2), Cell::kOutside) {
    ParallelForRows(host, area, [&](const dng_rect& band, uint32_t) {
      std::vector<float> samples(band.PixelCount());
      dng_pixel_buffer buffer(band, 0, 1, PixelType::kFloat, PlanarConfiguration::kInterleaved, samples.data());
      mask.Get(buffer, EdgeOption::kZero);
      for (int32_t row = band.t; row < band.b; ++row) {
        const float* opacities = buffer.ConstPixel<float>(row, band.l);
        std::transform(opacities, opacities + fSize.h, &At({row - area.t, 0}),
                       [](float opacity) { return opacity > kLeastOpaque ? Cell::kOpaque : Cell::kTranslucent; });
      }
    });
  }

  // Valid from -1 up to and including the size in both directions; the ring lets callers look at
  // neighbours without a bounds test.
  Cell& At(dng_point pixel) { return fCells[(pixel.v + 1) * fRowStep + pixel.h + 1]; }

  /// Makes every translucent cell outside that is connected to the ring, a horizontal run at a time.
  void FloodFillEdges() {
    std::vector<dng_point> seeds;
    for (int32_t row = 0; row < fSize.v; ++row) seeds.insert(seeds.end(), {{row, 0}, {row, fSize.h - 1}});
    for (int32_t col = 0; col < fSize.h; ++col) seeds.insert(seeds.end(), {{0, col}, {fSize.v - 1, col}});
    const auto isOpen = [&](dng_point pixel) { return At(pixel) == Cell::kTranslucent; };
    // Each seed is widened to its whole run. Runs above and below get a seed only where they begin
    // or where the current run first meets them, which keeps the stack small. A run can still be
    // seeded twice, so filled seeds are skipped. The ring is never open and stops every run.
    while (!seeds.empty()) {
      dng_point pixel = seeds.back();
      seeds.pop_back();
      if (!isOpen(pixel)) continue;
      while (isOpen(pixel + dng_point(0, -1))) --pixel.h;
      for (const int32_t first = pixel.h; isOpen(pixel); ++pixel.h) {
        At(pixel) = Cell::kOutside;
        for (const dng_point next : {pixel + dng_point(-1, 0), pixel + dng_point(1, 0)}) {
          if (isOpen(next) && (pixel.h == first || !isOpen(next + dng_point(0, -1)))) seeds.push_back(next);
        }
      }
    }
  }

  /// Walks the pixel corners round the region whose first pixel is `start`, keeping the region to its left, and marks
  /// the cells that it passes so that the region is found only once.
  zv_polygon TraceTransparencyBoundary(dng_point start) {
    const auto turnedLeft = [](dng_point way) { return dng_point(-way.h, way.v); };
    // Corner (v, h) is the top left of pixel (v, h), so the cell diagonally ahead is found by
    // stepping back where the diagonal is negative. From corner (1, 0) going down, the diagonal is
    // (1, 1) and the cell (1, 0).
    const auto visitAheadLeft = [&](dng_point corner, dng_point way) {
      const dng_point diagonal = way + turnedLeft(way);
      Cell& cell = At(corner + dng_point(std::min(diagonal.v, 0), std::min(diagonal.h, 0)));
      if (cell != Cell::kOutside) cell = Cell::kTraced;
      return cell != Cell::kOutside;
    };

    At(start) = Cell::kTraced;
    zv_polygon outline({start});
    dng_point way(1, 0);
    for (dng_point corner = start + way; corner != start; corner = corner + way) {
      outline.AppendPoint(corner);
      const dng_point right = -turnedLeft(way);
      // Trying the right turn first joins cells that touch only at a corner into one region. The
      // left turn is what remains when neither cell ahead belongs to it.
      way = visitAheadLeft(corner, right) ? right : visitAheadLeft(corner, way) ? way : -right;
    }
    outline.AppendPoint(start);
    return outline;
  }

 private:
  // The order of these fields matters, because each is initialized from the ones before it.
  dng_point fSize;
  ptrdiff_t fRowStep;
  std::vector<Cell> fCells;
};

// Ensures that callers get at least one polygon: where no region was found, the whole picture
// counts as valid.
Polygons OrUnitSquare(Polygons polygons) {
  if (polygons.empty()) polygons.push_back(MakeRectanglePolygon(kUnitSquare));
  return polygons;
}

/// Appends the warped edge, without its end, in pieces that are short and bend by at most `tolerance`.
void SubdivideWarpedEdge(zv_polygon& outline, const zv_warp_transform& warp, const zv_polygon::Edge& edge,
                         const zv_polygon::Edge& warped, double tolerance, int levelsLeft = 16) {
  constexpr double kLongestPiece = 0.1;
  const Point middle = 0.5 * (edge.from + edge.to);
  const Point warpedMiddle = warp.WarpPoint(middle);
  const bool isBent = SegmentDistanceSquared(warpedMiddle, warped.from, warped.to) > Square(tolerance);
  // The length limit catches bends that the middle point misses, such as an S whose middle lies on
  // the chord. An edge of length 1 is halved at least four times, down to 0.0625.
  if (levelsLeft == 0 || !(isBent || Distance(edge.from, edge.to) > kLongestPiece))
    return outline.AppendPoint(warped.from);
  SubdivideWarpedEdge(outline, warp, {edge.from, middle}, {warped.from, warpedMiddle}, tolerance, levelsLeft - 1);
  SubdivideWarpedEdge(outline, warp, {middle, edge.to}, {warpedMiddle, warped.to}, tolerance, levelsLeft - 1);
}

struct OpaquePolygonsEntry : zv_once_entry<Polygons> {};
struct WarpedPolygonsEntry : zv_keyed_entry<dng_fingerprint, Polygons> {};

}  // namespace

Polygons FindTransparencyPolygons(dng_host& host, const zv_negative& negative) {
  if (!negative.TransparencyMask()) return OrUnitSquare({});
  const dng_rect area = negative.LevelBounds(0);
  OpacityMap map(host, *negative.TransparencyMask(), area);
  map.FloodFillEdges();

  Polygons polygons;
  for (int32_t row = 0; row < area.Size().v; ++row) {
    host.SniffForAbort();
    for (int32_t col = 0, width = area.Size().h; col < width; ++col) {
      // A region is entered at an opaque cell with outside to its left. Once walked, its border
      // cells are traced and no longer match, and inner cells have no outside beside them. The
      // flood has to come first, or the translucent surroundings would not be outside.
      if (map.At({row, col}) != Cell::kOpaque || map.At({row, col - 1}) != Cell::kOutside) continue;
      zv_polygon outline = map.TraceTransparencyBoundary({row, col});
      // The tolerance is in pixels and the least area in fractions, so the scaling has to come
      // between the two.
      outline.Simplify(kOutlineTolerance);
      outline.Transform(dng_matrix_3by3(1.0 / area.H(), 1.0 / area.W(), 1));
      if (outline.SignedArea() >= kLeastShareOfArea) polygons.push_back(std::move(outline));
    }
  }
  return OrUnitSquare(std::move(polygons));
}

Polygons WarpTransparencyPolygons(const zv_negative& negative, const zv_warp_transform& warp,
                                  const Polygons& polygons) {
  const double pixel = 1.0 / std::max(negative.LevelBounds(0).H(), negative.LevelBounds(0).W());
  Polygons pieces;
  for (const zv_polygon& polygon : polygons) {
    zv_polygon outline;
    for (size_t i = 0; i < polygon.Points().size(); ++i) {
      const zv_polygon::Edge edge = polygon.EdgeTo(i);
      // Subdivides to a quarter of a pixel, so that the simplification to one pixel starts from a
      // closer outline.
      SubdivideWarpedEdge(outline, warp, edge, {warp.WarpPoint(edge.from), warp.WarpPoint(edge.to)}, pixel / 4);
    }
    outline.Simplify(pixel);
    // Clipping can split an outline into several pieces or leave nothing of it.
    std::ranges::move(ClipPolygonToRect(outline, kUnitSquare), std::back_inserter(pieces));
  }
  return OrUnitSquare(std::move(pieces));
}

Polygons GetTransparencyPolygons(dng_host& host, const zv_negative& negative, const zv_warp_transform* warp) {
  zv_render_caches& caches = negative.RenderCaches();
  Polygons opaque = caches.Once<OpaquePolygonsEntry>([&] { return FindTransparencyPolygons(host, negative); });
  if (!warp) return opaque;
  return caches.Run<WarpedPolygonsEntry>([&](WarpedPolygonsEntry& entry) {
    // The fingerprint alone is enough as a key, because the opaque polygons are found once for the
    // negative.
    entry.Update(warp->FingerprintDigest(), [&] { return WarpTransparencyPolygons(negative, *warp, opaque); });
    return entry.Value();
  });
}
