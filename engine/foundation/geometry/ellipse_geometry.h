#pragma once

#include <cstdint>

#include "foundation/core/rect.h"

/// An ellipse as five plain numbers. With u = (px - x) / width and v = (py - y) / height, its outline is
/// u² - 2 alpha u v + v² = 1 - alpha², so centre ± radius is its bounding box whatever alpha is.
struct zv_ellipse_geometry {
  double x = 0;
  double y = 0;
  double width = 1;   ///< The horizontal radius.
  double height = 1;  ///< The vertical radius.
  double alpha = 0;   ///< Strictly between -1 and 1; 0 when the axes are upright.

  /// The limit of |alpha| for an ellipse that is fit to be drawn.
  static constexpr double kMaxAlpha = 0.95;

  /// From the centroid and the second central moments of a region.
  static zv_ellipse_geometry FromMoments(double x, double y, double sxx, double sxy, double syy);

  void SetCenter(double newX, double newY) { x = newX, y = newY; }
  void SetRadii(double newWidth, double newHeight) { width = newWidth, height = newHeight; }
  void Offset(double dx, double dy) { SetCenter(x + dx, y + dy); }
  void ScaleRadii(double sx, double sy) { SetRadii(width * sx, height * sy); }
  void Scale(double sx, double sy) {
    SetCenter(x * sx, y * sy);
    ScaleRadii(sx, sy);
  }

  double MeanRadius() const { return (width + height) / 2; }

  /// In pixels: not too slanted, and with radii of at least 1.
  bool IsValid() const { return alpha > -kMaxAlpha && alpha < kMaxAlpha && width >= 1 && height >= 1; }

  dng_rect RoundedBounds() const;

  bool operator==(const zv_ellipse_geometry&) const = default;
};

/// The pixels around a disc of `radius` times `factor`, with a margin of one.
dng_rect DiscWindow(dng_point center, double radius, double factor);
