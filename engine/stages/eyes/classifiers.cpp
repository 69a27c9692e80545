#include "stages/eyes/classifiers.h"

#include <algorithm>
#include <cmath>

#include "foundation/core/errors.h"
#include "foundation/core/scalar.h"

namespace RE {
namespace {

// The trained cascades, converted at build time.
#include "stages/eyes/eye_cascades.inc"

// Faces and eye windows must be mostly skin and have some contrast. In the colours of the display the white of an eye
// and a brown iris pass for skin too, so that a real eye window is nearly all skin.
constexpr CascadeModel::Gate kWindowGate{.minSkinShare = 0.75, .minVariance = 400};

/// One smooth step of the blob model: adds (L((value - centre) slope) - 1/2) 2 weight.
struct SmoothStump {
  int32_t feature;
  float centre, slope, weight;
};

// A red pupil is far redder than the ring around it, is not itself skin, and has skin or the white of the eye nearby;
// red cloth is red all round.
constexpr std::array<SmoothStump, 15> kBlobStumps{{
    {6, 40, 0.08f, 1.2f},  // redder than the ring
    {6, 90, 0.06f, 0.8f},
    {6, 150, 0.05f, 0.5f},
    {6, 0, 0.1f, 0.4f},
    {3, 110, -0.05f, 0.6f},  // a ring that is red itself
    {3, 180, -0.08f, 0.5f},
    {9, 60, 0.05f, 0.5f},  // red rather than skin
    {9, 150, 0.04f, 0.3f},
    {7, -40, -0.04f, 0.4f},  // less skin than the ring
    {7, 50, -0.05f, 0.3f},
    {4, 128, -0.03f, 0.3f},
    {5, 60, 0.03f, 0.3f},
    {10, 30, 0.05f, 0.6f},  // red and dark against the ring together
    {10, 80, 0.04f, 0.3f},
    {8, -100, 0.03f, 0.2f},
}};

void Include(WindowBounds& into, const WindowBounds& other) {
  into.left = std::min(into.left, other.left);
  into.top = std::min(into.top, other.top);
  into.right = std::max(into.right, other.right);
  into.bottom = std::max(into.bottom, other.bottom);
}

}  // namespace

const CascadeTable& FaceCascadeTable() { return kFace; }
const CascadeTable& EyeCascadeTable() { return kEye; }

CompiledRect CompileRect(double x, double y, double width, double height, double scale, ptrdiff_t rowStride) {
  const auto x0 = FloorTo<int32_t>(x * scale + 0.5), y0 = FloorTo<int32_t>(y * scale + 0.5);
  const int32_t x1 = std::max(x0 + 1, FloorTo<int32_t>((x + width) * scale + 0.5));
  const int32_t y1 = std::max(y0 + 1, FloorTo<int32_t>((y + height) * scale + 0.5));
  const auto at = [&](int32_t col, int32_t row) { return col + row * rowStride; };
  // Each corner is one column and one row before the pixels that it closes.
  return {.offsets = {at(x1 - 1, y1 - 1), at(x1 - 1, y0 - 1), at(x0 - 1, y1 - 1), at(x0 - 1, y0 - 1)},
          .area = double(x1 - x0) * double(y1 - y0),
          .bounds = {x0 - 1, y0 - 1, x1 - 1, y1 - 1}};
}

CascadeModel::CascadeModel(const CascadeTable& table, Gate gate)
    : fTable(table), fGate(gate), fAnchorX(table.width / 2), fAnchorY(table.height / 2) {}

CascadeModel MakeFaceModel() { return {FaceCascadeTable(), kWindowGate}; }

EyeModel::EyeModel() : fCascade(EyeCascadeTable(), kWindowGate) {}

void CascadeModel::SetScale(double scale, const IntegralImage& integral) {
  const ptrdiff_t rowStride = integral.RowStride();
  if (scale == fScale && rowStride == fRowStride && integral.ChannelStride() == fChannelStride) return;
  fScale = scale;
  fRowStride = rowStride;
  fChannelStride = integral.ChannelStride();
  // The trained thresholds take the rectangles' sums over the area of the whole window.
  const double windowArea = double(fTable.width) * fTable.height;
  fInner = CompileRect(1 - fAnchorX, 1 - fAnchorY, fTable.width - 2, fTable.height - 2, scale, rowStride);
  fBounds = {0, 0, 0, 0};
  Include(fBounds, fInner.bounds);

  std::vector<CompiledRect> rects;
  for (const CascadeRect& r : fTable.rects) {
    rects.push_back(CompileRect(r.x - fAnchorX, r.y - fAnchorY, r.w, r.h, scale, rowStride));
    Include(fBounds, rects.back().bounds);
  }
  fStumps.clear();
  for (const CascadeStump& stump : fTable.stumps) {
    const CascadeFeature& feature = fTable.features[stump.feature];
    Require(feature.rectCount <= CompiledStump::kMaxRects, "A feature has too many rectangles");
    CompiledStump& compiled = fStumps.emplace_back(CompiledStump{
        .rects = feature.rectCount, .threshold = stump.threshold, .below = stump.below, .above = stump.above});
    for (uint32_t k = 0; k < feature.rectCount; ++k) {
      const CascadeRect& r = fTable.rects[feature.firstRect + k];
      const CompiledRect& rect = rects[feature.firstRect + k];
      std::copy(rect.offsets.begin(), rect.offsets.end(), compiled.offsets.begin() + 4 * k);
      // The mean of the rectangle, times its trained area: what its sum was at the trained size.
      compiled.weights[k] = r.weight * (double(r.w) * r.h) / (rect.area * windowArea);
    }
  }
}

double CascadeModel::Normalization(const int64_t* anchor) const {
  const double skin = double(fInner.Sum(anchor, kSkin * fChannelStride)) / fInner.area;
  if (skin < fGate.minSkinShare * 255) return 0;
  const double mean = double(fInner.Sum(anchor)) / fInner.area;
  const double variance = double(fInner.Sum(anchor, kLumaSquared * fChannelStride)) / fInner.area - Square(mean);
  return variance < fGate.minVariance ? 0 : 1 / std::sqrt(variance);
}

float CascadeModel::Score(const int64_t* anchor) const {
  const double normalization = Normalization(anchor);
  if (normalization == 0) return 0;
  const auto sumOf = [anchor](const ptrdiff_t* o) {
    return double(anchor[o[0]] - anchor[o[1]] - anchor[o[2]] + anchor[o[3]]);
  };

  double margin = 0;
  const CompiledStump* stump = fStumps.data();
  for (const CascadeStage& stage : fTable.stages) {
    double sum = 0;
    for (const CompiledStump* end = stump + stage.stumpCount; stump != end; ++stump) {
      double value = stump->weights[0] * sumOf(&stump->offsets[0]) + stump->weights[1] * sumOf(&stump->offsets[4]);
      if (stump->rects > 2) value += stump->weights[2] * sumOf(&stump->offsets[8]);
      sum += value * normalization < stump->threshold ? stump->below : stump->above;
    }
    if (sum < stage.threshold) return 0;
    margin += sum - stage.threshold;
  }
  // Passing windows score above 0 even when they pass every stage by a hair.
  return static_cast<float>(1e-6 + margin / double(fTable.stages.size()));
}

BlobModel::BlobModel() {
  for (int32_t f = 0; f < kFeatures; ++f) {
    Response& response = fResponses[f];
    response.offset = f < 6 ? 0.0f : -255.0f;
    response.scale = f < 6 ? kBins / 255.0f : kBins / 510.0f;
    for (int32_t i = 0; i < kBins; ++i) {
      const double a = (i + 0.5) / response.scale + response.offset;
      double sum = 0;
      for (const SmoothStump& stump : kBlobStumps) {
        if (stump.feature != f) continue;
        sum += (1 / (1 + std::exp(-Clamp((a - stump.centre) * stump.slope, -100, 100))) - 0.5) * 2 * stump.weight;
      }
      response.table[i] = static_cast<float>(sum);
    }
  }
}

void BlobModel::SetScale(double scale, const IntegralImage& integral) {
  fInner = CompileRect(-0.5, -0.5, 1, 1, scale, integral.RowStride());
  fOuter = CompileRect(-3.5, -3.5, 7, 7, scale, integral.RowStride());
  fChannelStride = integral.ChannelStride();
  fRingArea = std::max(1.0, fOuter.area - fInner.area);
}

WindowBounds BlobModel::Bounds() const {
  WindowBounds bounds{0, 0, 0, 0};
  Include(bounds, fInner.bounds);
  Include(bounds, fOuter.bounds);
  return bounds;
}

std::array<float, BlobModel::kFeatures> BlobModel::Features(const int64_t* anchor) const {
  std::array<float, kFeatures> f{};
  for (int32_t channel : {kLuma, kRedness, kSkin}) {
    const ptrdiff_t plane = channel * fChannelStride;
    const int64_t inner = fInner.Sum(anchor, plane);
    f[2 * channel] = static_cast<float>(double(inner) / fInner.area);
    f[2 * channel + 1] = static_cast<float>(double(fOuter.Sum(anchor, plane) - inner) / fRingArea);
  }
  f[6] = f[2] - f[3];
  f[7] = f[4] - f[5];
  f[8] = f[0] - f[4];
  f[9] = f[2] - f[4];
  f[10] = ((f[2] - f[3]) + (f[0] - f[1])) / 2;
  return f;
}

float BlobModel::Score(const std::array<float, kFeatures>& features) const {
  float score = 0;
  for (int32_t f = 3; f < kFeatures; ++f) {
    const Response& r = fResponses[f];
    const int32_t bin = Clamp(FloorTo<int32_t>((features[f] - r.offset) * r.scale + 0.5f) - 1, 0, kBins - 1);
    score += r.table[bin];
  }
  return score;
}

}  // namespace RE
