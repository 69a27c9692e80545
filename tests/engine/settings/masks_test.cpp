/*
 * Checks the shapes that limit local corrections and the way corrections combine. One sample of
 * each mask kind goes through cloning, moving, mapping and comparing, which keeps the kinds
 * interchangeable behind their common base. The later tests wrap corrections in a gradient list
 * and ask for combined values, range masks and digests.
 */
#include <gtest/gtest.h>

#include <set>

#include "examples.h"
#include "foundation/geometry/area_transform.h"

namespace {

zv_mask_list OneOfEachKind() {
  zv_mask_polygon polygon;
  polygon.fPoints = {{0, 0}, {0, 0.75}, {0.75, 0}};
  zv_mask_ellipse ellipse;
  ellipse.fEllipse = {{0.5, 0.25}, {0.1, 0.2}};
  zv_mask_circular_gradient radial;
  radial.SetRect({-0.25, 0.25, 0.5, 1.25, 10});
  zv_mask_clip clip;
  clip.fMask = test::Gradient();
  clip.fClip = ellipse;
  return {polygon, ellipse, test::Stroke({{0, 0}, {0.25, 0.5}, {1, 1}}), test::Gradient(), radial, clip};
}

TEST(Masks, EveryKindMovesMapsAndIsToldApart) {
  zv_area_transform transform;
  // A quarter turn with a scale of 2 and a shift: v becomes 2h + 1 and h becomes 3 - 2v, so (0.5,
  // 0.25) goes to (1.5, 2).
  transform.fForward = dng_matrix_3by3(0, 2, 1, -2, 0, 3, 0, 0, 1);
  transform.fInverse = Invert(transform.fForward);

  std::set<dng_fingerprint> fingerprints;
  for (const zv_mask_ref& mask : OneOfEachKind()) {
    SCOPED_TRACE(MaskKindName(mask->Kind()));
    EXPECT_FALSE(mask->IsNull());
    EXPECT_EQ(zv_mask_ref(mask->Clone()), mask);
    const dng_point_real64 center = mask->Center(1);

    std::unique_ptr<zv_mask> moved = mask->Clone();
    moved->Offset({0.125, 0.25});
    EXPECT_LT(Distance(moved->Center(1), center + dng_point_real64(0.125, 0.25)), 1e-12);
    // The ordering must be antisymmetric, so swapping the arguments has to flip the sign.
    EXPECT_EQ(CompareMasks(*mask, *moved), -1);
    EXPECT_EQ(CompareMasks(*moved, *mask), 1);
    // The set is shared across kinds, so a fingerprint must be unique to both the kind of mask and
    // its position.
    EXPECT_TRUE(fingerprints.insert(mask.Fingerprint()).second && fingerprints.insert(moved->Fingerprint()).second);

    std::unique_ptr<zv_mask> mapped = mask->Clone();
    mapped->Map(transform, MapDirection::kForward);
    EXPECT_LT(Distance(mapped->Center(1), MapAffine(transform.fForward, center)), 1e-12);
    const std::unique_ptr<zv_mask> transformed = mask->TransformedClone(transform.fForward);
    // Polygons and painted strokes return null from TransformedClone, so callers need another way
    // for them, such as Map on a clone. For the other kinds both ways must agree.
    EXPECT_EQ(!transformed, mask->Kind() == MaskKind::kPolygon || mask->Kind() == MaskKind::kPaint);
    EXPECT_TRUE(!transformed || CompareMasks(*transformed, *mapped) == 0);
    mapped->Map(transform, MapDirection::kBackward);
    EXPECT_LT(Distance(mapped->Center(1), center), 1e-12);
  }
}

TEST(Masks, AStrokeKnowsItsContinuation) {
  const zv_mask_paint start = test::Stroke({{0, 0}});
  EXPECT_TRUE(start.IsPrefixOf(test::Stroke({{0, 0}, {1, 1}})));
  EXPECT_FALSE(start.IsPrefixOf(test::Stroke({{1, 1}, {0, 0}})));
  // A stroke is not a prefix of itself: a continuation has to add at least one dab.
  EXPECT_FALSE(start.IsPrefixOf(start));
  EXPECT_NEAR(FlowFromInternal(FlowToInternal(-0.3)), -0.3, 1e-15);
}

zv_local_corrections Gradients(std::vector<zv_local_correction> corrections) {
  zv_local_corrections result;
  result.SetList(CorrectionKind::kGradient, {true, std::move(corrections)});
  return result;
}

TEST(LocalCorrections, ToningVectorFollowsHueAndSaturation) {
  zv_local_correction correction(test::Gradient(), LocalValue::kToningHue, 138.75f);
  // Hue alone does not define a toning vector; X and Y appear once the saturation is set as well.
  EXPECT_FALSE(correction.IsSet(LocalValue::kToningX));
  correction.SetValue(LocalValue::kToningSaturation, 2);
  EXPECT_NEAR(correction.Value(LocalValue::kToningX), 0, 1e-6);
  EXPECT_NEAR(correction.Value(LocalValue::kToningY), 2.335, 1e-3);
}

TEST(LocalCorrections, ConstantValuesAddOrUnite) {
  const auto halfMask = [](const zv_mask_list&) { return std::optional(0.5f); };
  // Tint adds, 0.5 + 0.5 = 1. Luminance noise unites like overlapping coverage, 1 - 0.5 * 0.5 =
  // 0.75.
  for (const auto& [slot, total] : {std::pair(LocalValue::kTint, 1.0f), {LocalValue::kLuminanceNoise, 0.75f}}) {
    zv_local_correction correction(test::Gradient(), slot, 1);
    EXPECT_EQ(Gradients({correction, correction}).ConstantValueOver(slot, {}, halfMask), total);
    EXPECT_EQ(Gradients({correction, correction}).ConstantValueOver(slot, {CorrectionKind::kGradient, 1}, halfMask),
              0.5f);

    correction.fRangeMask.fType = RangeMaskType::kLuminance;
    correction.fRangeMask.fLumMin = 0.25f;
    // A luminance range makes the effect depend on the pixel, so no constant value can be given,
    // even though the mask itself is constant.
    EXPECT_FALSE(Gradients({correction}).ConstantValueOver(slot, {}, halfMask));
    EXPECT_TRUE(Gradients({correction}).UsesRangeMaskVersion(RangeMaskVersion::kStoredStatistics));
    correction.fActive = false;
    EXPECT_FALSE(Gradients({correction}).HasRangeMask() || Gradients({correction}).HasEffect());
  }
}

TEST(LocalCorrections, DigestOfAValueCoversWhatDecidesItAndNoMore) {
  const auto digest = [](const zv_local_correction& c) { return Gradients({c}).Digest(LocalValue::kTint); };
  const zv_local_correction correction(test::Gradient(), LocalValue::kTint, 1);

  zv_local_correction other = correction;
  other.SetValue(LocalValue::kBlur, 1);
  // Blur does not influence tint, so the tint digest ignores it. Passing no slot digests the whole
  // correction and does see the change.
  EXPECT_EQ(digest(other), digest(correction));
  EXPECT_NE(Gradients({other}).Digest(std::nullopt), Gradients({correction}).Digest(std::nullopt));

  zv_mask_gradient eraser = test::Gradient();
  // Only the mask's value differs from the original, yet that decides where tint applies, so the
  // tint digest must change.
  eraser.fMaskValue = 0;
  other.fMasks = {eraser};
  EXPECT_NE(digest(other), digest(correction));
}

}  // namespace
