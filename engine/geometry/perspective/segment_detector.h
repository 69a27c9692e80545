#pragma once

// Straight line segments of a gray image: edge chains are drawn from anchor pixels along the ridge of the gradient
// and validated against the image's own distribution of gradient magnitudes, straight stretches are cut out of them
// by least squares and kept when enough of their pixels have a gradient across them, and collinear pieces are joined.
// Coordinates are pixels: x the column, y the row, (0, 0) the top-left pixel.

#include <cmath>
#include <cstdint>
#include <vector>

#include "geometry/perspective/solver_images.h"

namespace trla {

class TrulineData;

struct PixelPos {
  int32_t x;
  int32_t y;
  bool operator==(const PixelPos&) const = default;
};
using PixelList = std::vector<PixelPos>;

struct FloatPoint {
  float x;
  float y;
};

/// a x + b y + c = 0, not normalised. Least-squares fits give (s, -1, t), y = s x + t, or (-1, s, t), x = s y + t.
struct Line {
  double a;
  double b;
  double c;

  double DistanceOf(double x, double y) const { return std::abs(a * x + b * y + c) / std::sqrt(a * a + b * b); }
  /// The foot of the perpendicular from (x, y).
  FloatPoint Projection(double x, double y) const;
};

class SegmentDetector {
 public:
  /// The image must outlive the detector.
  explicit SegmentDetector(const GrayImage& source) : source(source) {}
  explicit SegmentDetector(GrayImage&&) = delete;

  /// Finds, sorts and joins the segments; drops those shorter than `minLength` when it is positive.
  void Detect(int32_t minLength);
  void FindSegments();
  /// One pass that joins segments whose end points lie within `distance` of one's line, across gaps of up to `gap`.
  void MergeCollinear(float distance, int32_t gap);
  /// Drops each segment that lies within `distance` of a kept one's line and within its extent widened by `margin`.
  void RemoveDuplicates(int32_t distance, float margin);
  void SortByLength();
  void RemoveShort(int32_t minLength);

  size_t SegmentCount() const { return seg_start.size(); }

  const GrayImage& source;
  float blur_sigma = 1.0f;
  float line_eps = 1.0f;
  float chain_eps = 1.0f;
  uint64_t border = 0;  ///< 0 means 1.
  float grad_threshold = 0.044367492f;
  float anchor_threshold = 0;
  int32_t min_chain_length = 2;
  float fit_tolerance = 1.0f;
  float align_cos = 0.9238795f;  ///< cos 22.5 degrees.
  float align_prob = 0.125f;
  uint32_t threads = 1;  ///< That the loops over pixels may share.

  GrayImage work;
  PlaneImage gradient;  ///< Magnitude, then the x and y components of the unit gradient.
  std::vector<PixelList> chains;
  std::vector<FloatPoint> seg_start;
  std::vector<FloatPoint> seg_end;
  std::vector<Line> seg_lines;
  /// In the order line fitting found them; sorting and joining do not follow.
  std::vector<PixelList> seg_pixels;
  std::vector<PixelList> non_straight;
  float line_ratio = 0;  ///< Of the pixels of long chains, the share on kept segments.

  // The steps of `FindSegments`.
  void GrowChains();
  void ValidateChains();
  void FitLines();
  void ValidateLines();

 private:
  void Keep(const std::vector<bool>& keep);
};

/// What merging, pruning and the horizon work on, one per segment in index order.
struct SegmentInfo {
  int32_t index;
  FloatPoint p1;
  FloatPoint p2;
  Line line;
  float length;
  float angle;  ///< From the x axis, 0 to 90 degrees.
  int32_t lo;   ///< The extent along x for segments below 45 degrees, else along y.
  int32_t hi;
  int32_t axis_size;
  bool removed = false;

  bool IsHorizontal() const { return angle < 45; }
};
std::vector<SegmentInfo> BuildSegmentInfo(const SegmentDetector& detector);

/// 0 to 90 degrees.
float AngleOfLine(const Line& line);

/// Blurs in place; nothing for sigma of 0 or less.
void GaussianBlur(GrayImage& image, float sigma, uint32_t threads = 1);
/// Leaves a border of `border` pixels, at least one, without gradient.
void SobelGradient(const GrayImage& image, PlaneImage& gradient, uint64_t border, uint32_t threads = 1);

struct LineFit {
  Line line;
  double error;  ///< The largest distance of a pixel from the line.
};
LineFit FitLine(const PixelPos* pixels, size_t count);
/// The least-squares line through the end points of the segments, each weighted by its length.
Line FitWeightedLine(const std::vector<const SegmentInfo*>& segments);

/// The solver's first stage: fills the segment lists, weights and curve points of the state.
void DetectLineSegments(TrulineData& state);

}  // namespace trla
