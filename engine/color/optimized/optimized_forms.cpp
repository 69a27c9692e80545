/*
 * Decides which optimised form stands in for a transform. `HasOptimizedForm` answers whether there
 * is one, and `MakeOptimized` builds it, trying the cheap exact forms before it samples a grid.
 */
#include "color/optimized/optimized_forms.h"

#include <algorithm>
#include <cmath>

#include "color/core/colorimetry.h"
#include "color/optimized/forms.h"
#include "color/transforms/sampling.h"

namespace {

using enum HuxSpace;

bool Converts(const HuxTransform& transform, HuxSpace src, HuxSpace dst) {
  return transform.Kind() == HuxTransformKind::kConversion && transform.SrcSpace() == src &&
         transform.DstSpace() == dst;
}

bool HasGrayForm(const HuxTransform& transform) {
  constexpr std::array kDestinations = {kGray, kRGB, kLab, kXYZ, kYCbCr, kCMYK, MulticolorSpace(3), MulticolorSpace(4)};
  return std::ranges::any_of(kDestinations, [&](HuxSpace dst) { return Converts(transform, kGray, dst); });
}

/// Whether one or two solid inks give a flat XYZ that a grid of 8-bit Lab cannot hold.
bool ExceedsLabRange(HuxTransform& transform) {
  // Ink values are inverted: 0 is solid and 32768 is bare paper. The probes are the first three
  // inks alone and in pairs, without the fourth.
  constexpr uint16_t kNo = kHuxOne16;
  const HuxColors16 solids = {{0, kNo, kNo, kNo}, {kNo, 0, kNo, kNo}, {kNo, kNo, 0, kNo},
                              {0, 0, kNo, kNo},   {0, kNo, 0, kNo},   {kNo, 0, 0, kNo}};
  return std::ranges::any_of(SampleTransform(transform, solids), HuxXYZExceedsLabRange);
}

}  // namespace

bool HuxXYZExceedsLabRange(const HuxColor16& xyz) {
  // The white of the connection space, to which Lab is relative.
  constexpr std::array kWhite = {0.9642, 1.0, 0.8249};
  const auto lightness = [&](size_t c) {
    return LightnessFromRelative(static_cast<double>(xyz[c]) / kHuxOne16 / kWhite[c]);
  };
  // Each `lightness` is 116 f - 16, so the offset cancels in the differences and 500 / 116 turns
  // them into a*. For the white itself all three are 100, and a* and b* are 0.
  const double l = lightness(1), a = (lightness(0) - l) * 500 / 116, b = (l - lightness(2)) * 200 / 116;
  return l < 0 || l > 100 || std::abs(a) > 128 || std::abs(b) > 128;
}

bool HasOptimizedForm(HuxTransform& transform) {
  if (HasGrayForm(transform)) return true;
  // Extracting records and sampling both need the transform in use.
  const HuxUse use(transform);
  if (!HasTableForm(transform)) return MakeMatrixForm(transform) != nullptr;
  return !Converts(transform, kCMYK, kXYZ) || !ExceedsLabRange(transform);
}

HuxTransformRef MakeOptimized(const HuxTransformRef& transform, bool precise) {
  const HuxUse use(*transform);
  if (HasGrayForm(*transform)) return MakeGrayForm(*transform);
  // Must precede the matrix form, whose traits are those of a transform within 0..1.
  if (Converts(*transform, kRGB, kRGB) && transform->IsExtendedRange()) return MakeOverRangeForm(transform, precise);
  if (auto form = MakeMatrixForm(*transform)) return form;
  // `MakeTableForm` relies on a recipe being there, so this check has to come first.
  if (!HasTableForm(*transform)) return transform;
  if (auto form = Converts(*transform, kLab, kXYZ) ? MakeStandardLabToXYZ(*transform) : nullptr) return form;
  return MakeTableForm(transform, precise);
}
