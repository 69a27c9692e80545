/*
 * Repairs red eyes in signed 16-bit RGB as a stage of the render pipe. Each stored spot is first
 * mapped to the level being rendered and given a work area. For each tile that the area touches,
 * the stage copies the pixels with a margin into scratch memory, encodes them if the spot asks for
 * it, repairs them there and copies back only the part inside the area. The repair darkens the
 * pupil, then takes colour from the neighbourhood, and last paints a pet's pupil over both; each
 * pass works on the result of the one before.
 */
#include "stages/eyes/red_eye_stage.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

#include "foundation/color/nonlinear.h"
#include "foundation/core/scalar.h"
#include "foundation/geometry/ellipse.h"
#include "geometry/warp/warp_mapping.h"
#include "render/context/level_geometry.h"
#include "render/context/render_context.h"
#include "render/pipe/pipe.h"
#include "settings/params.h"

namespace {

// Must be no smaller than the largest reach that RepairRedEyeSpot can choose, which it caps at 5;
// with less, pixels at a tile's edge would see a smaller neighbourhood than they do in the next
// tile.
constexpr int32_t kMargin = 5;  ///< Of the neighbourhood that the second pass reads.
// Added to a signed sample it gives 0..65535. Ratios and products are meaningful only on that
// scale, so the passes add it before they multiply and take it off afterwards.
constexpr double kSignedOffset = 32768;

// The synthetic pupil of a pet: a neutral disc, lit a little above its centre, with a catch-light.
constexpr int32_t kPupilCells = 67;
constexpr int32_t kHighlightCells = 16;
using PupilTable = std::array<std::array<float, kPupilCells>, kPupilCells>;
using HighlightTable = std::array<std::array<float, kHighlightCells>, kHighlightCells>;

struct PetTemplates {
  PupilTable shade{};
  PupilTable alpha{};
  HighlightTable highlight{};
};

/// Smooth radial functions: the shade peaks at 0.275 two cells above the centre and is 0.235 at the centre; the
/// opacity is 1 over the middle, 0.976 nine cells out, about 0.016 at the middle of an edge and 0 in the corners; the
/// catch-light peaks at 0.835.
const PetTemplates& Templates() {
  // Built once, by the first call; C++ makes concurrent first calls wait until the tables are
  // complete.
  static const PetTemplates templates = [] {
    PetTemplates t;
    constexpr double kCentre = 33, kShadeRow = 31, kShadePeak = 0.275;
    const double shadeSpread = 4 / (2 * std::log(kShadePeak / 0.235));  // 2σ², from the value two cells below the peak
    const auto logistic = [](double rho) { return 1 / (1 + std::exp((rho - 0.618) / 0.093)); };
    // The opacity is rescaled so that three cells from the centre maps to 1 and the corner to 0;
    // anything nearer the centre would exceed 1 and is clamped.
    const double full = logistic(3 / kCentre), corner = logistic(std::sqrt(2.0));
    for (int32_t row = 0; row < kPupilCells; ++row) {
      for (int32_t col = 0; col < kPupilCells; ++col) {
        const bool border = row == 0 || col == 0 || row == kPupilCells - 1 || col == kPupilCells - 1;
        const double d2 = Square(row - kShadeRow) + Square(col - kCentre);
        t.shade[row][col] = border ? 0 : float(kShadePeak * std::exp(-d2 / shadeSpread));
        const double rho = std::hypot(row - kCentre, col - kCentre) / kCentre;
        t.alpha[row][col] = float(Clamp01((logistic(rho) - corner) / (full - corner)));
      }
    }
    for (int32_t row = 0; row < kHighlightCells; ++row) {
      for (int32_t col = 0; col < kHighlightCells; ++col) {
        t.highlight[row][col] = float(0.835 * std::exp(-(Square(row - 8) + Square(col - 8)) / (2 * 2.2 * 2.2)));
      }
    }
    return t;
  }();
  return templates;
}

// Reads the cell (i, j) and its neighbours at i + 1 and j + 1, so both indices must lie in 0..N -
// 2. The row, j, is the first index of the table.
template <size_t N>
float Bilinear(const std::array<std::array<float, N>, N>& table, int32_t i, int32_t j, float fx, float fy) {
  return (fx * table[j + 1][i + 1] + (1 - fx) * table[j + 1][i]) * fy +
         (fx * table[j][i + 1] + (1 - fx) * table[j][i]) * (1 - fy);
}

/// Rounded bounds; extents that do not fit stay finite.
struct Box {
  int64_t left, top, right, bottom;
};
// Width and height are half extents. The box fits a slanted ellipse too: with alpha 0.5 the point
// u = 1, v = 0.5 gives (1 - 0.5 + 0.25) / 0.75 = 1 in Weight, so the curve still touches the side
// at u = 1.
Box BoundsOf(const zv_ellipse_geometry& e) {
  return {RoundTo<int64_t>(e.x - e.width), RoundTo<int64_t>(e.y - e.height), RoundTo<int64_t>(e.x + e.width),
          RoundTo<int64_t>(e.y + e.height)};
}

/// L(4 (1 - d²)): about 0.98 at the centre, 0.5 on the ellipse, 0.02 at d² = 2.
double Weight(const zv_ellipse_geometry& e, double px, double py) {
  const double u = (px - e.x) / e.width, v = (py - e.y) / e.height;
  const double d2 = (u * u - 2 * e.alpha * u * v + v * v) / (1 - e.alpha * e.alpha);
  return RE::LookupLogistic(4 * (1 - d2));
}

// Rounds to the nearest integer, halves upwards, and saturates, since blends and targets can leave
// the 16-bit range.
int16_t Store(double x) { return static_cast<int16_t>(Clamp(std::floor(x + 0.5), -32768.0, 32767.0)); }

// Weight divides by both radii and by 1 - alpha², so all three must be non-zero. A NaN radius or
// alpha fails its comparison and is refused as well.
bool Usable(const zv_ellipse_geometry& e) {
  return std::isfinite(e.x) && std::isfinite(e.y) && e.width > 0 && e.height > 0 && std::isfinite(e.width) &&
         std::isfinite(e.height) && std::abs(e.alpha) < 1;
}

// Inside the pupil all three channels go to one grey, the smallest channel times k. Around it only
// red changes, held to 1.5 times green. On the 0..65535 scale with k = 0.85, a pixel of 40000,
// 10000, 12000 heads for 8500 in each channel well inside the pupil, and for a red of 15000
// outside it. The surround's weight then fades the whole change out.
void DarkenPupil(RE::Image<int16_t>& image, const Box& b, const zv_ellipse_geometry& pupil,
                 const zv_ellipse_geometry& surround, double k) {
  for (int32_t y = int32_t(b.top); y <= b.bottom; ++y) {
    for (int32_t x = int32_t(b.left); x <= b.right; ++x) {
      int16_t* p = image.Pixel(x, y);
      const double o = Weight(pupil, x, y), g = Weight(surround, x, y);
      const double r = p[0], gr = p[1], bl = p[2];
      const double dark = (std::min({r, gr, bl}) + kSignedOffset) * k - kSignedOffset;
      const double targets[3] = {std::min(r, (gr + kSignedOffset) * 1.5 - kSignedOffset) * (1 - o) + dark * o,
                                 gr * (1 - o) + dark * o, bl * (1 - o) + dark * o};
      for (int32_t c = 0; c < 3; ++c) p[c] = Store(g * targets[c] + (1 - g) * p[c]);
    }
  }
}

// Gives each pixel the colour of its neighbourhood but keeps its own sum of channels, and so its
// brightness. The windows read `before` because `image` already holds new values for the pixels
// visited earlier.
void TakeNeighbourhoodChroma(RE::Image<int16_t>& image, const RE::Image<int16_t>& before, const Box& b,
                             const zv_ellipse_geometry& area, int32_t reach) {
  std::vector<double> reds, greens;
  for (int32_t y = int32_t(b.top); y <= b.bottom; ++y) {
    for (int32_t x = int32_t(b.left); x <= b.right; ++x) {
      const double inside = Weight(area, x, y);
      reds.clear();
      greens.clear();
      // The window is cut at the box but still contains the pixel itself, so the lists are not
      // empty when the quartile is read.
      for (int32_t wy = std::max<int32_t>(y - reach, int32_t(b.top)); wy <= std::min<int64_t>(y + reach, b.bottom);
           ++wy) {
        for (int32_t wx = std::max<int32_t>(x - reach, int32_t(b.left)); wx <= std::min<int64_t>(x + reach, b.right);
             ++wx) {
          const int16_t* q = before.Pixel(wx, wy);
          const double r = q[0] + kSignedOffset, g = q[1] + kSignedOffset, bl = q[2] + kSignedOffset;
          // A pixel with all channels at zero would divide by zero; the floor gives it
          // chromaticity 0 instead.
          const double sum = std::max(r + g + bl, 1e-8);
          reds.push_back(Clamp01(r / sum));
          greens.push_back(Clamp01(g / sum));
        }
      }
      // The lower quartile of each: the chromaticity of the least red quarter of the neighbourhood.
      const size_t quartile = reds.size() / 4;
      // Red and green are ranked separately, so the two values may come from different pixels. A
      // full window of reach 5 has 121 entries and takes the one at index 30.
      std::ranges::nth_element(reds, reds.begin() + ptrdiff_t(quartile));
      std::ranges::nth_element(greens, greens.begin() + ptrdiff_t(quartile));
      const double rq = reds[quartile], gq = greens[quartile];
      const int16_t* own = before.Pixel(x, y);
      const double sum = double(own[0]) + own[1] + own[2] + 3 * kSignedOffset;
      // Blue gets what red and green leave. A sum of 30000 with quartiles 0.30 and 0.32 becomes
      // 9000, 9600 and 11400.
      const double targets[3] = {sum * rq - kSignedOffset, sum * gq - kSignedOffset,
                                 sum - sum * rq - sum * gq - kSignedOffset};
      int16_t* p = image.Pixel(x, y);
      for (int32_t c = 0; c < 3; ++c) p[c] = Store(p[c] * (1 - inside) + inside * targets[c]);
    }
  }
}

void PaintPetPupil(RE::Image<int16_t>& image, const zv_redeye_spot& spot, const zv_ellipse_geometry& pupil, double k) {
  const Box bounds = BoundsOf(pupil);
  // A pupil less than a pixel across has no inside to paint.
  if (bounds.right <= bounds.left || bounds.bottom <= bounds.top) return;
  // The scale comes from the bounds before they are clipped to the image, so a tile that holds
  // part of the pupil paints just that part of the template.
  const float kx = 1.0f / float(bounds.right - bounds.left), ky = 1.0f / float(bounds.bottom - bounds.top);
  const int64_t left = std::max<int64_t>(bounds.left, 0), right = std::min<int64_t>(bounds.right, image.Width() - 1);
  const int64_t top = std::max<int64_t>(bounds.top, 0), bottom = std::min<int64_t>(bounds.bottom, image.Height() - 1);
  for (int64_t y = top; y <= bottom; ++y) {
    const float v = float(y - bounds.top) * ky;
    for (int64_t x = left; x <= right; ++x) {
      const float u = float(x - bounds.left) * kx;
      const auto [shade, opacity] =
          EvaluatePetPupilTemplate(u, v, spot.showPetEyeHighlight, spot.highlightX, spot.highlightY);
      // With k = 0.2 a shade of 0.275 gives about 1559 of 65535, nearly black, and the
      // catch-light's 0.835 about 43345. Low shades make the first factor negative; Store then
      // clamps the blend at black if it falls below the range.
      const float level = (1 - (1 - shade) * float(1.46 - k)) * shade * 65535 - 32768;
      int16_t* p = image.Pixel(int32_t(x), int32_t(y));
      for (int32_t c = 0; c < 3; ++c) p[c] = Store(float(p[c]) * (1 - opacity) + level * opacity);
    }
  }
}

// The spots and parameters are only read once the stage is built; the pixels being repaired live
// in the worker's scratch memory.
class zv_stage_redeye final : public zv_pipe_stage {
 public:
  explicit zv_stage_redeye(std::vector<zv_redeye_stage_spot> spots)
      : zv_pipe_stage({.fPlanes = 3, .fSupports16 = Samples16::kSigned}),
        fSpots(std::move(spots)),
        fParams(RE::DefaultDetectorParams()) {}

  dng_rect SrcArea(const dng_rect& dstArea) const override {
    dng_rect area = dstArea;
    for (const zv_redeye_stage_spot& spot : fSpots) {
      const dng_rect overlap = spot.fWorkArea & dstArea;
      if (overlap.NotEmpty()) area = area | overlap.Padded(kMargin, kMargin);
    }
    return area;
  }

  // Adds each work area without testing whether `srcArea` touches it, so the answer may be larger
  // than what really changes.
  dng_rect DirtyArea(const dng_rect& srcArea) const override {
    dng_rect area = srcArea;
    for (const zv_redeye_stage_spot& spot : fSpots) {
      if (spot.fWorkArea.NotEmpty()) area = area | spot.fWorkArea.Padded(kMargin, kMargin);
    }
    return area;
  }

  dng_point SrcTileSize(dng_point dstTileSize, const dng_rect&) const override {
    return {dstTileSize.v + 2 * kMargin, dstTileSize.h + 2 * kMargin};
  }

  // The tables must be ready before Process16InPlace encodes a tile. One padded tile of three
  // planes is reserved, as the spots are handled one after another, each under its own scratch
  // mark.
  void Prepare(const zv_stage_setup& setup) override {
    InitLinearNonlinear16Tables();
    const dng_point scratch = SrcTileSize(setup.fTileSize, setup.fArea);
    setup.fPipe.ReservePipeStageBuffer(size_t(scratch.v) * size_t(scratch.h) * 3 * sizeof(int16_t));
  }

  void Process16InPlace(zv_pipe_worker& worker, zv_pipe_buffer_16& buffer, const dng_rect& area) override {
    // Where work areas overlap, a later spot repairs what an earlier one has written back, so the
    // order of the spots matters.
    for (const zv_redeye_stage_spot& spot : fSpots) {
      const dng_rect repaired = spot.fWorkArea & area;
      if (repaired.IsEmpty()) continue;
      const dng_rect read = repaired.Padded(kMargin, kMargin) & buffer.Area();
      const zv_pipe_scratch_mark mark(worker);
      std::span<int16_t> memory = worker.Scratch<int16_t>(size_t(read.H()) * read.W() * 3);
      dng_pixel_buffer scratch(read, 0, 3, PixelType::kInt16, PlanarConfiguration::kInterleaved, memory.data());
      scratch.CopyArea(buffer, read, 0, 3);
      // The margin is encoded as well: the second pass reads it, and a tile must not see other values there than
      // its neighbour does.
      if (spot.fGammaEncodeCorrection) LinearToNonlinear16(scratch, scratch, read, 0, 3);
      CorrectRedEyesInArea(fParams, spot, scratch);
      // Only the repaired part is decoded, because the margin is not copied back.
      if (spot.fGammaEncodeCorrection) NonlinearToLinear16(scratch, scratch, repaired, 0, 3);
      buffer.CopyArea(scratch, repaired, 0, 3);
    }
  }

 private:
  std::vector<zv_redeye_stage_spot> fSpots;
  RE::DetectorParams fParams;
};

}  // namespace

zv_redeye_stage_spot MakeRedEyeStageSpot(const zv_redeye_spot& spot, const zv_warp_mapping& mapping,
                                         const dng_rect& levelBounds) {
  zv_redeye_stage_spot made{.fSpot = spot, .fGammaEncodeCorrection = spot.gammaEncodeCorrection};
  // The pupil is darkened by 1 - amount; a pet's is painted instead.
  made.fSpot.pupilDarkenAmount = spot.adaptivePupilColor ? 0 : 1 - spot.pupilDarkenAmount;

  // A reference into the result, so the mapping and clamping below change the spot that is
  // returned.
  zv_ellipse_geometry& g = made.fSpot.geometry;
  // Stored spots are read as they are; one that cannot be mapped repairs nothing.
  g.alpha = Clamp(g.alpha, -zv_ellipse_geometry::kMaxAlpha, zv_ellipse_geometry::kMaxAlpha);
  if (!Usable(g)) return made;
  g = mapping.MapEllipseShape(zv_ellipse(g)).Geometry();
  g.alpha = Clamp(g.alpha, -zv_ellipse_geometry::kMaxAlpha, zv_ellipse_geometry::kMaxAlpha);
  if (!Usable(g)) return made;

  Box b = BoundsOf(g);
  // A radius of 10 at x = 100 gives a box of 90..110 and dw = 50, hence an area of 40..160, six
  // radii to each side. Clamping to the level turns a spot that lies wholly outside it into an
  // empty area, which the stage skips.
  const int64_t dw = std::max<int64_t>(0, RoundTo<int64_t>(2.5 * double(b.right - b.left)));
  const int64_t dh = std::max<int64_t>(0, RoundTo<int64_t>(2.5 * double(b.bottom - b.top)));
  const dng_rect& bounds = levelBounds;
  const auto clampV = [&](int64_t v) { return int32_t(std::clamp<int64_t>(v, bounds.t, bounds.b)); };
  const auto clampH = [&](int64_t h) { return int32_t(std::clamp<int64_t>(h, bounds.l, bounds.r)); };
  made.fWorkArea = dng_rect(clampV(b.top - dh), clampH(b.left - dw), clampV(b.bottom + dh), clampH(b.right + dw));
  return made;
}

// Moves the spot into the buffer's own coordinates and repairs the buffer's pixels in place. The
// buffer must hold three interleaved signed 16-bit planes. An RE::Exception is returned as its
// code, and 0 means success.
int32_t CorrectRedEyesInArea(const RE::DetectorParams& params, const zv_redeye_stage_spot& spot,
                             dng_pixel_buffer& buffer) {
  zv_redeye_spot local = spot.fSpot;
  const dng_rect& area = buffer.Area();
  local.geometry.Offset(-area.l, -area.t);
  RE::Image<int16_t> view(buffer.Pixel<int16_t>(area.t, area.l), int32_t(area.W()), int32_t(area.H()), 3,
                          buffer.RowStep());
  try {
    RepairRedEyeSpot(params, view, local);
  } catch (const RE::Exception& error) {
    return error.fCode;
  }
  return 0;
}

void RepairRedEyeSpot(const RE::DetectorParams& params, RE::Image<int16_t>& image, const zv_redeye_spot& spot) {
  // The size sets a factor of 0.6..1.6, and a NaN counts as 1. A radius of 10 at size 0.5 gives a
  // pupil of 11, a surround of 33 and an outer ellipse of 49.5.
  const double size = std::isnan(spot.pupilSize) ? 1 : Clamp01(spot.pupilSize);
  zv_ellipse_geometry pupil = spot.geometry;
  pupil.ScaleRadii(size + 0.6, size + 0.6);
  // The clamps below need an upper limit of at least 0, which an empty image would not give.
  if (!Usable(pupil) || image.IsEmpty()) return;
  zv_ellipse_geometry surround = pupil;
  surround.ScaleRadii(3, 3);
  zv_ellipse_geometry outer = surround;
  // At 1.5 times the surround d² is 2.25 and the weight about 0.007, so the box ends where the
  // darkening has almost faded.
  outer.ScaleRadii(1.5, 1.5);

  Box box = BoundsOf(outer);
  box.left = std::clamp<int64_t>(box.left, 0, image.Width() - 1);
  box.right = std::clamp<int64_t>(box.right, 0, image.Width() - 1);
  box.top = std::clamp<int64_t>(box.top, 0, image.Height() - 1);
  box.bottom = std::clamp<int64_t>(box.bottom, 0, image.Height() - 1);
  // Runs from 0.2 to 1.5; above 1 the pupil's grey is lighter than its smallest channel.
  const double k = Clamp01(spot.pupilDarkenAmount) * 1.3 + 0.2;

  DarkenPupil(image, box, pupil, surround, k);

  // Copied after the darkening, so that the second pass takes its colours from the darkened
  // pixels.
  RE::Image<int16_t> before(params, image.Width(), image.Height(), 3);
  before.CopyRect(0, 0, image, 0, 0, image.Width(), image.Height());
  zv_ellipse_geometry area = surround;
  area.ScaleRadii(0.5, 0.5);
  // At least 2, since the radius is positive. A mean radius of 16.5 gives 2.65, rounded up to 3.
  const auto reach = std::min(5, CeilTo<int32_t>(area.MeanRadius() / 10 + 1));
  TakeNeighbourhoodChroma(image, before, box, area, reach);

  if (spot.adaptivePupilColor) PaintPetPupil(image, spot, pupil, k);
}

PetPupilSample EvaluatePetPupilTemplate(float u, float v, bool showHighlight, double highlightX, double highlightY) {
  const PetTemplates& t = Templates();
  const float x = 66 * Clamp01(u), y = 66 * Clamp01(v);
  // Stopping at 65 leaves a neighbour to interpolate with: at u = 1 the index is 65 and the
  // fraction 1, which reads the last cell.
  const int32_t i = Clamp(TruncateTo<int32_t>(x), 0, 65), j = Clamp(TruncateTo<int32_t>(y), 0, 65);
  const float fx = x - float(i), fy = y - float(j);
  PetPupilSample sample{Bilinear(t.shade, i, j, fx, fy), Bilinear(t.alpha, i, j, fx, fy)};
  if (showHighlight) {
    const int32_t di = i - TruncateTo<int32_t>(66 * Clamp01(highlightX));
    const int32_t dj = j - TruncateTo<int32_t>(66 * Clamp01(highlightY));
    // These limits keep di + 8 and dj + 8 within 0..14, as Bilinear needs for 16 cells. The
    // highlight moves by whole cells, so the pupil's fractions serve it too. With the highlight at
    // 0.5 and u = v = 0.5, both offsets are 0 and the peak at cell 8 is read.
    if (di >= -8 && di <= 6 && dj >= -8 && dj <= 6) {
      sample.shade = std::max(sample.shade, Bilinear(t.highlight, di + 8, dj + 8, fx, fy));
    }
  }
  return sample;
}

// Without spots no stage is added. Otherwise the spots are mapped once here, for this level, and
// the stage takes over the list.
void AppendRedEyeStage(const zv_render_pipe_context& context) {
  const zv_redeye_params& eyes = context.fParams.fAdjust.fRedEye;
  if (eyes.IsEmpty()) return;
  const zv_warp_mapping mapping(context.fNegative, &context.fParams, context.fLevel, true);
  const dng_rect grid = MapRectBounds(context.fLevel.fSourceTransform, context.fLevel.fLevelBounds);
  std::vector<zv_redeye_stage_spot> spots;
  spots.reserve(eyes.fSpots.size());
  for (const zv_redeye_spot& spot : eyes.fSpots) spots.push_back(MakeRedEyeStageSpot(spot, mapping, grid));
  context.fPipe.Append<zv_stage_redeye>(std::move(spots));
}
