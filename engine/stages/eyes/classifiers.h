#pragma once

// The boosted classifiers that score square windows of the integral image: faces, eyes, and red blobs. Before a scale
// is scanned each model is compiled for it into offsets from the window's anchor and matching weights, so that a
// window costs a fixed list of multiply-adds.

#include <array>
#include <cstdint>
#include <span>
#include <vector>

#include "stages/eyes/eye_images.h"

namespace RE {

// A trained cascade, as the tables made at build time hold it.
struct CascadeRect {
  int8_t x, y, w, h;  ///< In the pixels of the window at its trained size, from its top-left corner.
  float weight;
};
struct CascadeFeature {
  uint16_t firstRect, rectCount;
};
/// Adds `below` when the normalised feature value is below the threshold, else `above`.
struct CascadeStump {
  uint16_t feature;
  float threshold, below, above;
};
/// A window is rejected when the sum of the stage's stumps falls below its threshold.
struct CascadeStage {
  uint16_t firstStump, stumpCount;
  float threshold;
};
struct CascadeTable {
  int32_t width, height;
  std::span<const CascadeRect> rects;
  std::span<const CascadeFeature> features;
  std::span<const CascadeStump> stumps;
  std::span<const CascadeStage> stages;
};

/// The frontal-face and the eye cascade.
const CascadeTable& FaceCascadeTable();
const CascadeTable& EyeCascadeTable();

/// The smallest box, relative to the anchor, that holds every sample a model reads at its current scale.
struct WindowBounds {
  int32_t left = 0, top = 0, right = 0, bottom = 0;
};

/// A rectangle of the integral image read through its four corners: a sum of one channel over whole pixels.
struct CompiledRect {
  std::array<ptrdiff_t, 4> offsets{};  ///< Bottom-right, top-right, bottom-left, top-left.
  double area = 1;
  WindowBounds bounds;

  int64_t Sum(const int64_t* anchor, ptrdiff_t channelOffset = 0) const {
    const int64_t* p = anchor + channelOffset;
    return p[offsets[0]] - p[offsets[1]] - p[offsets[2]] + p[offsets[3]];
  }
};

/// One cascade over windows of its trained side times the scale, gated by skin and contrast.
class CascadeModel {
 public:
  struct Gate {
    double minSkinShare;  ///< Of the window's pixels that must have the colour of skin.
    double minVariance;   ///< Of the luminance, 0..255 squared.
  };
  CascadeModel(const CascadeTable& table, Gate gate);

  void SetScale(double scale, const IntegralImage& integral);
  WindowBounds Bounds() const { return fBounds; }
  int32_t TrainedSide() const { return fTable.width; }

  /// 0 for a rejected window; else how clearly it passed, above 0.
  float Score(const int64_t* anchor) const;

 private:
  /// The inverse standard deviation of the luminance, or 0 when the gate rejects the window.
  double Normalization(const int64_t* anchor) const;

  const CascadeTable& fTable;
  Gate fGate;
  int32_t fAnchorX, fAnchorY;
  double fScale = 0;
  ptrdiff_t fRowStride = 0, fChannelStride = 0;
  /// A stump with the rectangles of its feature, ready to read: their corners' offsets from the anchor, and each
  /// rectangle's weight divided by its area.
  struct CompiledStump {
    static constexpr uint32_t kMaxRects = 3;
    std::array<ptrdiff_t, 4 * kMaxRects> offsets{};
    std::array<double, kMaxRects> weights{};
    uint32_t rects = 0;
    float threshold, below, above;
  };

  CompiledRect fInner;  ///< The window without its border of one trained pixel, over which it is normalised.
  std::vector<CompiledStump> fStumps;  ///< In the order of the stages.
  WindowBounds fBounds;
};

/// The eye classifier: the gate of every eye window, then the cascade of its class. Trained data of one class.
class EyeModel {
 public:
  EyeModel();
  void SetScale(double scale, const IntegralImage& integral) { fCascade.SetScale(scale, integral); }
  WindowBounds Bounds() const { return fCascade.Bounds(); }
  int32_t TrainedSide() const { return fCascade.TrainedSide(); }

  struct Result {
    float score;
    float label;  ///< The class.
  };
  Result Score(const int64_t* anchor) const { return {fCascade.Score(anchor), 0}; }

 private:
  CascadeModel fCascade;
};

CascadeModel MakeFaceModel();

/// Smooth stumps over the contrasts of colour between a small square and the ring of seven times its side around it.
class BlobModel {
 public:
  static constexpr int32_t kFeatures = 11;
  static constexpr int32_t kBins = 2048;

  BlobModel();
  void SetScale(double scale, const IntegralImage& integral);
  WindowBounds Bounds() const;

  /// Means of the inner square and the ring: luminance, redness and skin, then their differences.
  std::array<float, kFeatures> Features(const int64_t* anchor) const;
  float Score(const std::array<float, kFeatures>& features) const;
  float Score(const int64_t* anchor) const { return Score(Features(anchor)); }

 private:
  struct Response {
    float offset, scale;
    std::array<float, kBins> table{};
  };
  std::array<Response, kFeatures> fResponses;
  CompiledRect fInner, fOuter;
  double fRingArea = 1;
  ptrdiff_t fChannelStride = 0;
};

/// Compiles the rectangle (x, y, width, height), relative to the anchor, for a scale and rows `rowStride` apart.
CompiledRect CompileRect(double x, double y, double width, double height, double scale, ptrdiff_t rowStride);

}  // namespace RE
