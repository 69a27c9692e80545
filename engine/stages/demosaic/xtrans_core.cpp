/*
 * Rebuilds red, green and blue at each pixel of a 6 x 6 mosaic held in one float plane. The stage
 * first scales the samples so that the three colours are comparable, then sums differences along
 * eight directions at each block centre, and last fills in the two missing colours of each pixel
 * from the directions those sums favour. The steps must run in that order, because the sums and
 * the estimates both mix samples of different colours. Gains and thresholds are set once in the
 * constructor and only read afterwards; the scaled plane and the sums live in worker scratch
 * memory. The output keeps the gains.
 */
#include "stages/demosaic/xtrans_core.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <initializer_list>

#include "foundation/core/scalar.h"
#include "foundation/math/matrix.h"
#include "negative/engine_negative.h"
#include "render/pipe/pipe.h"
#include "stages/noise/noise_curves.h"

// The 6 x 6 pattern is four 3 x 3 blocks. In each, the corners and the centre are green; above and below the centre
// lies one colour (the block's "V-colour"), left and right of it the other (its "H-colour"). Neighbouring blocks have
// the two the other way round. A position within a block is 3 x (row mod 3) + (column mod 3), 4 being the centre.
//
// Eight directions are measured once per block, at its centre, and spread to the other eight pixels by fixed weights.
// Green follows the direction that wins by more than a fine threshold, red and blue one that wins by a coarse one.

namespace {

// The widest read goes 6 samples outside the area: a block centre lies up to 3 from a pixel that
// draws on it, and its sums reach 3 further. The estimates reach 5 at most. Longer terms or steps
// need this checked again.
constexpr int32_t kBorder = 7;
constexpr uint8_t kNoDirection = 255;

enum Color : uint8_t { kRed, kGreen, kBlue };

constexpr uint8_t kPattern[6][6] = {{1, 2, 1, 1, 0, 1}, {0, 1, 0, 2, 1, 2}, {1, 2, 1, 1, 0, 1},
                                    {1, 0, 1, 1, 2, 1}, {2, 1, 2, 0, 1, 0}, {1, 0, 1, 1, 2, 1}};

/// A step in rows and columns.
struct Step {
  int32_t v = 0;
  int32_t h = 0;

  constexpr Step operator+(Step other) const { return {v + other.v, h + other.h}; }
  constexpr Step operator-(Step other) const { return {v - other.v, h - other.h}; }
  constexpr Step operator-() const { return {-v, -h}; }
  constexpr Step Transposed() const { return {h, v}; }
  constexpr Step Mirrored() const { return {v, -h}; }
};

constexpr Step operator*(int32_t k, Step s) { return {k * s.v, k * s.h}; }

// Coarse codes: the axis or diagonal along which a step lies.
constexpr uint8_t kVertical = 0;
constexpr uint8_t kHorizontal = 1;
constexpr uint8_t kDownLeft = 2;
constexpr uint8_t kDownRight = 3;

// Opposite steps get the same code, so callers need not care about sign. Steep and flat diagonals
// join the plain ones: (2, -1) and (1, -2) both give kDownLeft.
constexpr uint8_t CoarseOf(Step s) {
  if (s.h == 0) return kVertical;
  if (s.v == 0) return kHorizontal;
  return (s.v < 0) != (s.h < 0) ? kDownLeft : kDownRight;
}

/// The eight directions, in the order in which a tie is decided.
struct Direction {
  Step fStep;
  // Fine codes index kFineSteps, whereas fPerpendicular indexes kDirections. The two numberings
  // part after entry 3: the step (2, -1) is entry 4 but fine code 5, and its perpendicular, entry
  // 7, is (1, 2).
  uint8_t fFine;
  uint8_t fPerpendicular;
};

constexpr std::array<Direction, 8> kDirections = {{{{1, 0}, 0, 1},
                                                   {{0, 1}, 1, 0},
                                                   {{1, -1}, 2, 3},
                                                   {{1, 1}, 3, 2},
                                                   {{2, -1}, 5, 7},
                                                   {{2, 1}, 4, 6},
                                                   {{1, -2}, 7, 5},
                                                   {{1, 2}, 6, 4}}};

/// The direction of each fine code.
constexpr std::array<Step, 8> kFineSteps = {{{1, 0}, {0, 1}, {1, -1}, {1, 1}, {2, 1}, {2, -1}, {1, 2}, {1, -2}}};

/// One weighted absolute difference of a gradient sum.
struct Term {
  float fWeight;
  Step fFrom, fTo;
};

constexpr Step kCentre = {0, 0};
// The vertical sum fills this exactly; a longer list would write past the array, which constant
// evaluation rejects at compile time.
constexpr size_t kMaxTerms = 24;

struct GradientSum {
  std::array<Term, kMaxTerms> fTerms{};
  size_t fCount = 0;

  constexpr GradientSum(std::initializer_list<Term> terms) {
    for (const Term& term : terms) fTerms[fCount++] = term;
  }

  // Turns a sum for one direction into that for another by moving both ends of each term. The
  // weights stay, so related directions remain comparable in size.
  template <typename Map>
  constexpr GradientSum Mapped(Map map) const {
    GradientSum mapped = *this;
    for (size_t k = 0; k < fCount; ++k)
      mapped.fTerms[k] = {fTerms[k].fWeight, map(fTerms[k].fFrom), map(fTerms[k].fTo)};
    return mapped;
  }
};

// Each term joins two samples that lie along the direction, so a small sum means little change
// that way. The first 18 compare samples of one colour; the last 6 set green against red or blue,
// which is why the plane must be balanced beforehand: on a flat grey area the whole sum is then 0.
constexpr GradientSum kVerticalSum = {
    {0.125f, {-1, -1}, {1, -1}},  {0.125f, {-1, -2}, {1, -2}},   {0.125f, {-1, 1}, {1, 1}},
    {0.125f, {-1, 2}, {1, 2}},    {0.25f, {-2, 1}, {-1, 1}},     {0.25f, {-2, -1}, {-1, -1}},
    {0.25f, {2, -1}, {1, -1}},    {0.25f, {2, 1}, {1, 1}},       {0.125f, {-3, 0}, kCentre},
    {0.125f, {3, 0}, kCentre},    {0.125f, {-2, 1}, {2, 1}},     {0.125f, {-2, -1}, {2, -1}},
    {0.25f, {-2, 0}, {2, 0}},     {0.25f, {-1, 0}, {1, 0}},      {0.0625f, {-3, -1}, {3, -1}},
    {0.0625f, {-3, -2}, {3, -2}}, {0.0625f, {-3, 1}, {3, 1}},    {0.0625f, {-3, 2}, {3, 2}},
    {0.46875f, {1, -1}, {0, -1}}, {0.46875f, {-1, -1}, {0, -1}}, {0.46875f, {-1, 1}, {0, 1}},
    {0.46875f, {1, 1}, {0, 1}},   {0.9375f, {1, 0}, kCentre},    {0.9375f, {-1, 0}, kCentre}};

constexpr GradientSum kDownLeftSum = {
    {0.4375f, {-1, 1}, kCentre}, {0.4375f, {-2, -1}, {-1, -2}}, {0.4375f, {1, -1}, kCentre},
    {0.4375f, {2, 1}, {1, 2}},   {0.375f, {-2, 1}, {1, -2}},    {0.375f, {2, -1}, {-1, 2}},
    {0.1875f, {2, -3}, {-1, 0}}, {0.1875f, {-3, 2}, {0, -1}},   {0.1875f, {-2, 3}, {1, 0}},
    {0.1875f, {3, -2}, {0, 1}},  {0.9375f, {1, -2}, {0, -1}},   {0.9375f, {-2, 1}, {-1, 0}},
    {0.9375f, {-1, 2}, {0, 1}},  {0.9375f, {2, -1}, {1, 0}}};

// The step is (2, -1): for example, (-2, 0) to (0, -1) goes two rows down and one column left. Its
// mirror image gives (2, 1), its transpose (1, -2), and both together (1, 2).
constexpr GradientSum kSteepDownLeftSum = {
    {0.5625f, {-2, 0}, {0, -1}}, {0.5625f, {-3, 1}, {-1, 0}}, {0.5625f, {2, 0}, {0, 1}},   {0.5625f, {3, -1}, {1, 0}},
    {1.875f, {2, -1}, kCentre},  {1.875f, {-2, 1}, kCentre},  {1.875f, {1, -2}, {-1, -1}}, {1.875f, {-1, 2}, {1, 1}},
    {0.9375f, {-1, 1}, {1, 0}},  {0.9375f, {-2, 2}, {0, 1}},  {0.9375f, {1, -1}, {-1, 0}}, {0.9375f, {2, -2}, {0, -1}}};

constexpr auto kTranspose = [](Step s) { return s.Transposed(); };
constexpr auto kMirror = [](Step s) { return s.Mirrored(); };

/// In the order of `kDirections`.
constexpr std::array<GradientSum, 8> kGradientSums = {kVerticalSum,
                                                      kVerticalSum.Mapped(kTranspose),
                                                      kDownLeftSum,
                                                      kDownLeftSum.Mapped(kMirror),
                                                      kSteepDownLeftSum,
                                                      kSteepDownLeftSum.Mapped(kMirror),
                                                      kSteepDownLeftSum.Mapped(kTranspose),
                                                      kSteepDownLeftSum.Mapped(kMirror).Mapped(kTranspose)};

using Gradients = std::array<float, 8>;

/// Sixteenths of the block centres around a pixel, by its position: 3 x 3 of them, its own in the middle.
constexpr std::array<std::array<std::array<float, 3>, 3>, 9> SpreadWeights() {
  std::array<std::array<std::array<float, 3>, 3>, 9> weights{};
  for (int32_t position = 0; position < 9; ++position) {
    const int32_t towardV = position / 3 - 1;  // The side of the block on which the pixel lies, or 0.
    const int32_t towardH = position % 3 - 1;
    auto& w = weights[size_t(position)];
    const auto at = [&](int32_t dv, int32_t dh) -> float& {
      const int32_t down = dv + 1, right = dh + 1;
      return w[size_t(down)][size_t(right)];
    };
    // In each case the weights add up to 16, so a spread sum keeps the scale of a measured one and
    // the thresholds suit every position. A corner at position 0 takes 6 from its own block, 4
    // each from the blocks above and to the left, and 2 from the one between them. The blocks on
    // the far side keep weight 0, on which ChooseDirections relies.
    if (towardV == 0 && towardH == 0) {
      at(0, 0) = 16;
    } else if (towardV == 0) {
      at(0, 0) = 8, at(-1, 0) = 2, at(1, 0) = 2, at(0, towardH) = 2, at(-1, towardH) = 1, at(1, towardH) = 1;
    } else if (towardH == 0) {
      at(0, 0) = 8, at(0, -1) = 2, at(0, 1) = 2, at(towardV, 0) = 2, at(towardV, -1) = 1, at(towardV, 1) = 1;
    } else {
      at(0, 0) = 6, at(0, towardH) = 4, at(towardV, 0) = 4, at(towardV, towardH) = 2;
    }
    for (auto& row : w) {
      for (float& weight : row) weight /= 16;
    }
  }
  return weights;
}

constexpr auto kSpreadWeights = SpreadWeights();

// Keeps an estimate within the range of nearby samples, so that added colour differences cannot
// overshoot at an edge.
float ClampTo(float value, std::initializer_list<float> samples) {
  return std::clamp(value, std::min(samples), std::max(samples));
}

/// The balanced samples around one pixel.
struct Around {
  PlaneView<const float> fPlane;

  float operator[](Step s) const { return fPlane(s.v, s.h); }
  float operator()(int32_t dv, int32_t dh) const { return fPlane(dv, dh); }
  float Centre() const { return fPlane(0, 0); }
};

// Takes image coordinates, not coordinates within the buffer; the view may then be read at
// negative offsets as far as the plane's margin goes.
PlaneView<const float> AtPixel(zv_pipe_buffer_32& plane, int32_t row, int32_t col) {
  const dng_rect& area = plane.Area();
  return plane.Samples(area)[0].At(row - area.t, col - area.l);
}

/// Blocks: the corners and the centre of each are green.
bool IsGreenAt(int32_t row, int32_t col) { return (FloorModulo(row, 3) + FloorModulo(col, 3)) % 2 == 0; }

/// Green at a red or blue pixel, which lies at `toCentre` from its block's centre.
float GreenAt(const Around& x, Step toCentre, uint8_t fine, int32_t row, int32_t col) {
  const Step across = toCentre.Transposed();  // Its green neighbours lie this way, and the other.
  const uint8_t along = CoarseOf(toCentre);
  // Fine codes 0 to 3 equal the coarse codes, which is what lets the two be compared here and
  // below.
  if (fine == kNoDirection || fine == CoarseOf(across)) return (x[across] + x[-across]) / 2;
  if (fine == along) {
    return ClampTo(0.75f * x[toCentre] + 0.25f * x[-2 * toCentre], {x[across], x[-across], x[toCentre]});
  }
  const Step d = kFineSteps[fine];
  // Of the two pixels one step away along a diagonal, just one is green. The sample at -2s is then
  // green too, since -2 and 1 are equal modulo 3 and it has the same position within its block.
  const Step s = IsGreenAt(row + d.v, col + d.h) ? d : -d;
  return 0.75f * x[s] + 0.25f * x[-2 * s];
}

/// A colour at a corner, from the steps toward the block centre: `a` first along the axis on which that colour lies.
float CornerEstimate(const Around& x, Step a, Step b, uint8_t coarse) {
  const float x0 = x.Centre();
  // All four have the wanted colour, because the neighbouring blocks swap their two colours. For
  // the corner at (0, 0) with a = (1, 0) and b = (0, 1) they lie at (0, 1), (1, -1), (-2, 0) and
  // (-1, -2).
  const float s1 = x[b], s2 = x[a - b], s3 = x[-2 * a], s4 = x[-1 * a - 2 * b];
  float value;
  if (coarse == CoarseOf(a)) {
    // Adds the colour-minus-green difference found on either side to the green here, trusting more
    // the side whose green is closer. With x0 = 0.5, s3 = 0.3 and x[-3a] = 0.5 against x[4a] = 0.4
    // and x[5a] = 0.7, w is 0.75 and the value 0.5 - 0.15 - 0.075 = 0.275, before clamping.
    const float w = std::abs(x[-3 * a] - x0) < std::abs(x[5 * a] - x0) ? 0.75f : 0.25f;
    value = x0 + w * (s3 - x[-3 * a]) + (1 - w) * (x[4 * a] - x[5 * a]);
  } else if (coarse == CoarseOf(b)) {
    // The mean of the greens on both sides of s1 stands for the green at s1.
    value = s1 + x0 - (x0 + x[2 * b]) / 2;
  } else if (coarse == CoarseOf(a - b)) {
    value = 0.75f * s2 + 0.25f * x[2 * b - 2 * a];
  } else if (coarse == kNoDirection) {
    // The weights add up to 1 and favour the nearest sample.
    value = 0.5f * s1 + 0.25f * s2 + 0.125f * (s3 + s4);
  } else {
    // What remains is the diagonal through the block centre. Each sample is paired with a green
    // one step away along it: s1 with x[-a], s2 with x[2a].
    value = x0 + (s1 + s2 - x[-a] - x[2 * a]) / 2;
  }
  return ClampTo(value, {s1, s2, s3, s4});
}

/// The colour that a side pixel lacks: `a` toward the block centre, `b` across it.
float SideEstimate(const Around& x, Step a, Step b, uint8_t coarse, bool preferForwardOnTie) {
  const float x0 = x.Centre();
  float value;
  if (coarse == CoarseOf(a)) {
    // Both means are centred one step along a, on the block centre, so their difference compares
    // the two colours at the same place.
    value = x0 + (x[-a] + x[3 * a]) / 2 - (x0 + x[2 * a]) / 2;
  } else if (coarse == CoarseOf(b)) {
    const float forward = std::abs(x[4 * b] - x0), backward = std::abs(x[-4 * b] - x0);
    // The flag settles which side gets the 0.75 when both match equally: pixels above or below the
    // centre take the one to the left, pixels beside it the one below.
    const float w = (forward < backward || (preferForwardOnTie && forward == backward)) ? 0.75f : 0.25f;
    value = (x[b] + x[-b]) / 2 + w * (x[3 * b] - x[4 * b]) + (1 - w) * (x[-3 * b] - x[-4 * b]);
  } else if (coarse == CoarseOf(a + b)) {
    value = 0.75f * x[a + b] + 0.25f * x[-2 * a - 2 * b];
  } else if (coarse == CoarseOf(a - b)) {
    value = 0.75f * x[a - b] + 0.25f * x[2 * b - 2 * a];
  } else {
    value = 0.5f * x[-a] + 0.25f * (x[a + b] + x[a - b]);
  }
  return ClampTo(value, {x[-a], x[a + b], x[a - b], x[3 * b], x[-3 * b]});
}

/// A colour at a block centre from its four nearest samples, two on each axis. The diagonals take the curvature of the
/// greens along them.
float CentreEstimate(const Around& x, std::array<Step, 4> samples, uint8_t coarse, std::array<Step, 4> downLeft,
                     std::array<Step, 4> downRight) {
  const float v1 = x[samples[0]], v2 = x[samples[1]], h1 = x[samples[2]], h2 = x[samples[3]];
  const float mean = (v1 + v2 + h1 + h2) / 4;
  const auto curved = [&](const std::array<Step, 4>& greens) {
    // Each green lies one diagonal step from one of the four samples, so this adds the mean
    // colour-minus-green difference to the green at the centre.
    return mean + x.Centre() - (x[greens[0]] + x[greens[1]] + x[greens[2]] + x[greens[3]]) / 4;
  };
  float value = mean;
  if (coarse == kVertical) value = (v1 + v2) / 2;
  if (coarse == kHorizontal) value = (h1 + h2) / 2;
  if (coarse == kDownLeft) value = curved(downLeft);
  if (coarse == kDownRight) value = curved(downRight);
  return ClampTo(value, {v1, v2, h1, h2});
}

struct Codes {
  uint8_t fFine = kNoDirection;
  uint8_t fCoarse = kNoDirection;
};

class zv_stage_new_fuji6x6 final : public zv_pipe_stage {
 public:
  zv_stage_new_fuji6x6(const zv_negative& negative, const dng_vector& neutral, double blackLevel)
      : zv_pipe_stage({.fPlanes = 3,
                       .fSupports32 = true,
                       .fRangeMode = RangeMode::kUnitToAny,
                       .fInPlace = false,
                       .fMargin = {kBorder, kBorder}}) {
    const dng_vector gains = ComputeXTransGains(neutral);
    for (uint32_t color = 0; color < 3; ++color) {
      fGains[color] = static_cast<float>(gains[color]);
      // Leaves the black level where it is: gain 2 and black 0.1 give offset -0.1, and 0.1 maps to
      // 0.2 - 0.1.
      fOffsets[color] = static_cast<float>(blackLevel == 0 ? 0 : blackLevel * (1 - gains[color]));
    }
    // The noise at zero signal of the plane that the noise model finds noisiest.
    const double offset = MakeRawNoiseCurve(negative, 1, blackLevel, blackLevel).fCurve.Noise().Offset();
    constexpr double kFineSigmas = 13;
    constexpr double kCoarseFactor = 20;
    // Noise().Offset() is a variance, hence the root. An offset of 0.000001 gives 0.013 here and
    // 0.26 for the coarse threshold, so a pixel with a coarse direction also has a fine one.
    fFineThreshold = static_cast<float>(kFineSigmas * std::sqrt(offset));
    fCoarseThreshold = static_cast<float>(kCoarseFactor * fFineThreshold);
  }

  void Process32(zv_pipe_worker& worker, zv_pipe_buffer_32& src, zv_pipe_buffer_32& dst) override {
    const dng_rect& area = dst.Area();
    zv_pipe_buffer_32 balanced = worker.Scratch32(src.Area(), 1);
    // Covers the margin as well, because the later steps read far outside the output area.
    Balance(src, balanced);
    const CentreGrid grid(worker, area);
    MeasureGradients(balanced, grid);
    Interpolate(balanced, grid, dst);
  }

 private:
  /// The eight gradients of each block centre that the pixels of an area draw on.
  struct CentreGrid {
    // Starts at the first centre that the top row draws on and ends at the last one for the bottom
    // row; columns work alike. Rows 0 to 5 need centres -2, 1, 4 and 7: fTop is 0 - 3 + 1 = -2 and
    // fRows is (6 + 2 + 2) / 3 + 1 = 4.
    CentreGrid(zv_pipe_worker& worker, const dng_rect& area)
        : fTop(area.t - 3 + FloorModulo(4 - area.t, 3)),
          fLeft(area.l - 3 + FloorModulo(4 - area.l, 3)),
          fRows((area.b + 2 - fTop) / 3 + 1),
          fCols((area.r + 2 - fLeft) / 3 + 1),
          fCells(worker.Scratch<Gradients>(size_t(fRows) * size_t(fCols))) {}

    Gradients& Cell(int32_t gridRow, int32_t gridCol) const {
      return fCells[size_t(gridRow) * size_t(fCols) + size_t(gridCol)];
    }

    int32_t fTop, fLeft;  ///< The first centre's row and column.
    int32_t fRows, fCols;
    std::span<Gradients> fCells;
  };

  void Balance(zv_pipe_buffer_32& src, zv_pipe_buffer_32& balanced) const {
    const dng_rect& area = src.Area();
    const PlaneView<float> from = src.Samples(area)[0];
    const PlaneView<float> to = balanced.Samples(area)[0];
    for (int32_t row = area.t; row < area.b; ++row) {
      const uint8_t* colors = kPattern[FloorModulo(row, 6)];
      for (int32_t col = area.l; col < area.r; ++col) {
        // Margin positions can be negative, so the pattern is looked up with FloorModulo; the %
        // operator would give a negative index.
        const uint8_t color = colors[FloorModulo(col, 6)];
        to(row - area.t, col - area.l) = fGains[color] * from(row - area.t, col - area.l) + fOffsets[color];
      }
    }
  }

  static void MeasureGradients(zv_pipe_buffer_32& balanced, const CentreGrid& grid) {
    // The terms as distances in memory, which the plane's row step fixes.
    struct Flat {
      float fWeight;
      ptrdiff_t fFrom, fTo;
    };
    // One row step holds for the whole plane, so the offsets are worked out once and reused at
    // each centre.
    const ptrdiff_t rowStep = AtPixel(balanced, grid.fTop, grid.fLeft).fRowStep;
    const auto offset = [=](Step s) { return s.v * rowStep + s.h; };
    std::array<std::array<Flat, kMaxTerms>, kGradientSums.size()> flat{};
    for (size_t k = 0; k < kGradientSums.size(); ++k) {
      for (size_t t = 0; t < kGradientSums[k].fCount; ++t) {
        const Term& term = kGradientSums[k].fTerms[t];
        flat[k][t] = {term.fWeight, offset(term.fFrom), offset(term.fTo)};
      }
    }
    for (int32_t gridRow = 0; gridRow < grid.fRows; ++gridRow) {
      for (int32_t gridCol = 0; gridCol < grid.fCols; ++gridCol) {
        const float* x = AtPixel(balanced, grid.fTop + 3 * gridRow, grid.fLeft + 3 * gridCol).fData;
        Gradients& gradients = grid.Cell(gridRow, gridCol);
        for (size_t k = 0; k < kGradientSums.size(); ++k) {
          float total = 0;
          for (size_t t = 0; t < kGradientSums[k].fCount; ++t) {
            const Flat& term = flat[k][t];
            total += term.fWeight * std::abs(x[term.fFrom] - x[term.fTo]);
          }
          gradients[k] = total;
        }
      }
    }
  }

  Codes ChooseDirections(const CentreGrid& grid, int32_t row, int32_t col) const {
    const int32_t position = 3 * FloorModulo(row, 3) + FloorModulo(col, 3);
    // The centre row of the pixel's own block, counted in blocks from the grid's first: row 7 with
    // fTop = 4 gives (7 - 1 + 1 - 4) / 3 = 1.
    const int32_t gridRow = (row - FloorModulo(row, 3) + 1 - grid.fTop) / 3;
    const int32_t gridCol = (col - FloorModulo(col, 3) + 1 - grid.fLeft) / 3;
    const auto& weights = kSpreadWeights[size_t(position)];
    Gradients spread{};
    for (int32_t dv = -1; dv <= 1; ++dv) {
      for (int32_t dh = -1; dh <= 1; ++dh) {
        const int32_t down = dv + 1, right = dh + 1;
        const float weight = weights[size_t(down)][size_t(right)];
        // Also keeps the access inside the grid. If an area starts at row 5, the grid starts at
        // that row's own centre, 4, and dv = -1 would address row -1 of it; the weight there is 0.
        if (weight == 0) continue;
        const Gradients& cell = grid.Cell(gridRow + dv, gridCol + dh);
        for (size_t k = 0; k < spread.size(); ++k) spread[k] += weight * cell[k];
      }
    }
    const size_t best = size_t(std::ranges::min_element(spread) - spread.begin());
    const Direction& direction = kDirections[best];
    // Measured against the perpendicular direction, not the runner-up, which is often a close
    // neighbour in angle. The two sums use the same weights, so neither is favoured. In a flat
    // area the lead is near 0 and no direction is chosen.
    const float lead = std::abs(spread[best] - spread[direction.fPerpendicular]);
    // With thresholds 0.013 and 0.26, a lead of 0.15 along (2, -1) gives fine code 5 but no coarse
    // one; a lead of 0.35 also gives kDownLeft.
    return {.fFine = lead > fFineThreshold ? direction.fFine : kNoDirection,
            .fCoarse = lead > fCoarseThreshold ? CoarseOf(direction.fStep) : kNoDirection};
  }

  void Interpolate(zv_pipe_buffer_32& balanced, const CentreGrid& grid, zv_pipe_buffer_32& dst) const {
    const dng_rect& area = dst.Area();
    const StackView<float> rgb = dst.Samples(area);
    for (int32_t row = area.t; row < area.b; ++row) {
      for (int32_t col = area.l; col < area.r; ++col) {
        const Around x{AtPixel(balanced, row, col)};
        const std::array<float, 3> pixel = Complete(x, ChooseDirections(grid, row, col), row, col);
        for (uint32_t plane = 0; plane < 3; ++plane) rgb[plane](row - area.t, col - area.l) = pixel[plane];
      }
    }
  }

  /// Red, green and blue of one pixel.
  static std::array<float, 3> Complete(const Around& x, Codes codes, int32_t row, int32_t col) {
    const int32_t blockRow = FloorModulo(row, 3), blockCol = FloorModulo(col, 3);
    // Zero in a direction means that the pixel is already level with the centre, so the count of
    // non-zero parts tells centre, side and corner apart.
    const Step toCentre = {1 - blockRow, 1 - blockCol};
    const float x0 = x.Centre();
    float vColor, hColor, green;
    if (toCentre.v == 0 && toCentre.h == 0) {
      green = x0;
      vColor = CentreEstimate(x, {{{-1, 0}, {1, 0}, {0, -2}, {0, 2}}}, codes.fCoarse,
                              {{{1, 1}, {-1, -1}, {-2, 1}, {2, -1}}}, {{{-1, 1}, {1, -1}, {-2, -1}, {2, 1}}});
      hColor = CentreEstimate(x, {{{-2, 0}, {2, 0}, {0, -1}, {0, 1}}}, codes.fCoarse,
                              {{{1, 1}, {-1, -1}, {1, -2}, {-1, 2}}}, {{{-1, 1}, {1, -1}, {-1, -2}, {1, 2}}});
    } else if (toCentre.v != 0 && toCentre.h != 0) {
      green = x0;
      const Step vertical = {toCentre.v, 0}, horizontal = {0, toCentre.h};
      // One routine serves both colours: swapping the axes swaps the roles of the V-colour and the
      // H-colour.
      vColor = CornerEstimate(x, vertical, horizontal, codes.fCoarse);
      hColor = CornerEstimate(x, horizontal, vertical, codes.fCoarse);
    } else if (toCentre.h == 0) {
      green = GreenAt(x, toCentre, codes.fFine, row, col);
      vColor = x0;
      hColor = SideEstimate(x, toCentre, {0, 1}, codes.fCoarse, /*preferForwardOnTie=*/false);
    } else {
      green = GreenAt(x, toCentre, codes.fFine, row, col);
      hColor = x0;
      vColor = SideEstimate(x, toCentre, {1, 0}, codes.fCoarse, /*preferForwardOnTie=*/true);
    }
    // Red lies left and right of the centre in the blocks on the pattern's main diagonal. At row
    // 1, column 4 the two tests differ, so the H-colour is blue.
    const bool hIsRed = (FloorModulo(row, 6) < 3) == (FloorModulo(col, 6) < 3);
    return hIsRed ? std::array{hColor, green, vColor} : std::array{vColor, green, hColor};
  }

  std::array<float, 3> fGains{1, 1, 1};
  std::array<float, 3> fOffsets{};
  float fFineThreshold = 0;
  float fCoarseThreshold = 0;
};

}  // namespace

dng_vector ComputeXTransGains(const dng_vector& neutral) {
  // The negated test also turns away a minimum that is not a number; gains of 1 then leave the
  // samples as they are.
  if (neutral.Count() != 3 || !(neutral.MinEntry() > 0)) return dng_vector_3(1, 1, 1);
  const double largest = neutral.MaxEntry();
  // No gain falls below 1: a neutral of 0.5, 1 and 0.8 gives 2, 1 and 1.25, which brings a neutral
  // surface to equal values in the three colours.
  return dng_vector_3(largest / neutral[0], largest / neutral[1], largest / neutral[2]);
}

// Colours follow from absolute coordinates, so the pipe must deliver the mosaic in plane 0 with
// the pattern starting at row 0 and column 0.
void AppendStage_XTransCore(zv_pipe& pipe, const zv_negative& negative, const dng_vector& neutral, double blackLevel) {
  pipe.Append<zv_stage_new_fuji6x6>(negative, neutral, blackLevel);
}
