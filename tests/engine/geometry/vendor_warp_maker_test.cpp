/*
 * Checks the fitting of radial warp polynomials to lens samples by drawing the samples from
 * polynomials that are known beforehand. A derived maker supplies the samples, the base class fits
 * them, and the coefficients that come out are compared with those that went in, or with what
 * scaling and composition make of them. The fixture holds the negative whose default crop sets the
 * centre and the unit of radius. Its crop fills the 300 by 400 area unless a test changes it,
 * which makes half the diagonal 250 pixels.
 */
#include "geometry/lens/vendor_warp_maker.h"

#include <gtest/gtest.h>

#include <cmath>
#include <optional>

#include "foundation/host/engine_host.h"
#include "geometry/warp/rectilinear_warp_opcode.h"
#include "negative/negative.h"
#include "negative/opcodes/opcode_list.h"
#include "raw/file_info.h"

namespace {

using Coefficients = zv_vendor_warp_maker::Coefficients;

constexpr dng_rect kArea(dng_point(300, 400));

// Gives the source radius for a corrected radius r, both as fractions of the half diagonal. The
// powers are odd, r, r^3, r^5 and r^7, so k[0] alone is a plain scale.
double Polynomial(const Coefficients& k, double r) {
  return r * (k[0] + r * r * (k[1] + r * r * (k[2] + r * r * k[3])));
}

/// Samples each plane of its own polynomial, or none for a plane without one.
class test_warp_maker final : public zv_vendor_warp_maker {
 public:
  std::array<std::optional<Coefficients>, 3> fCurves;
  bool fRejectAll = false;
  // Mutable because the hook that counts is const.
  mutable int fLateralCAAdjustments = 0;

 protected:
  static constexpr uint32_t kSamples = 12;

  uint32_t SampleCount(const zv_shared&, const zv_info&, uint32_t plane) const override {
    // The bound on plane comes first, so that the array is not read past its end. A plane with no
    // curve reports 0 samples, which also keeps GetSample from reading an empty optional.
    return plane < 3 && fCurves[plane] ? kSamples : 0;
  }
  bool RejectSamples(const zv_shared&, const zv_info&, uint32_t) const override { return fRejectAll; }
  WarpSample GetSample(uint32_t index, const zv_shared&, const zv_info&, const dng_rect&,
                       uint32_t plane) const override {
    // The samples sit in the middle of twelve equal steps, from about 0.042 to 0.958, so neither
    // the centre nor the corner itself is sampled.
    const double r = (index + 0.5) / kSamples;
    return {r, Polynomial(*fCurves[plane], r)};
  }
  void AdjustLateralCA(const zv_shared&, const zv_info&, Coefficients&, Coefficients&) const override {
    ++fLateralCAAdjustments;
  }
};

void ExpectNear(const Coefficients& actual, const Coefficients& expected, double tolerance) {
  for (size_t i = 0; i < actual.size(); ++i) EXPECT_NEAR(actual[i], expected[i], tolerance) << "k" << i;
}

class VendorWarpMaker : public testing::Test {
 protected:
  VendorWarpMaker() : fNegative(dng_negative::Make(fHost)) {
    fNegative->SetColorChannels(3);
    // Sizes and origins of the crop are given across first, then down, the reverse of dng_point.
    fNegative->SetDefaultCropSize(400, 300);
  }

  // Turns a refusal by the maker into an empty optional; tests that dereference the result
  // directly count on the fit succeeding.
  std::optional<dng_warp_params_rectilinear> Compute(const test_warp_maker& maker, const dng_rect& area = kArea) {
    dng_warp_params_rectilinear params;
    if (!maker.ComputeWarpParams(*fNegative, Shared(), Info(), area, params)) return std::nullopt;
    return params;
  }

  const zv_shared& Shared() const { return fShared; }
  const zv_info& Info() const { return fInfo; }

  zv_shared fShared;
  zv_info fInfo;
  // Declared before the negative, which is made with it and has to be destroyed first.
  zv_host fHost;
  std::unique_ptr<dng_negative> fNegative;
};

const Coefficients kBarrel = {1.03, -0.06, 0.02, -0.004};
const Coefficients kRed = {1.002, 0.001, 0, 0};
const Coefficients kBlue = {0.998, -0.0015, 0.0005, 0};

TEST_F(VendorWarpMaker, FitsDistortionAloneExactlyAndCentresOnTheCrop) {
  test_warp_maker maker;
  maker.fHasDistortion = true;
  maker.fCurves[0] = kBarrel;
  const auto params = Compute(maker);
  ASSERT_TRUE(params);
  EXPECT_EQ(params->fPlanes, 1u);
  ExpectNear(params->fRadial[0], kBarrel, 1e-9);
  EXPECT_EQ(params->fCenter, dng_point_real64(0.5, 0.5));
  EXPECT_TRUE(params->IsTanNOPAll());
}

TEST_F(VendorWarpMaker, PutsDistortionInTheMiddleAndAppliesLateralColourAfterIt) {
  test_warp_maker maker;
  maker.fHasDistortion = maker.fHasLateralCA = true;
  // The order of the samples is not that of the result: distortion comes from curve 0 but lands in
  // plane 1, while curves 1 and 2 go to planes 0 and 2.
  maker.fCurves = {kBarrel, kRed, kBlue};
  const auto params = Compute(maker);
  ASSERT_TRUE(params);
  EXPECT_EQ(params->fPlanes, 3u);
  EXPECT_EQ(maker.fLateralCAAdjustments, 1);
  ExpectNear(params->fRadial[1], kBarrel, 1e-9);
  for (const auto& [plane, colour] : {std::pair{0, kRed}, std::pair{2, kBlue}}) {
    for (double r = 0; r <= 1; r += 0.125) {
      // Compares values and not coefficients: a composed curve has powers above r^7, which four
      // coefficients can only approximate.
      EXPECT_NEAR(Polynomial(params->fRadial[plane], r), Polynomial(colour, Polynomial(kBarrel, r)), 1e-4) << r;
    }
  }

  // Lateral colour alone leaves the middle plane as it is.
  maker.fHasDistortion = false;
  // The barrel is still in curve 0 but must no longer count. With nothing to compose, the colour
  // curves come back to 1e-9.
  const auto colourOnly = Compute(maker);
  ASSERT_TRUE(colourOnly);
  ExpectNear(colourOnly->fRadial[0], kRed, 1e-9);
  EXPECT_EQ(colourOnly->fRadial[1], dng_warp_params_rectilinear::kIdentity);
  ExpectNear(colourOnly->fRadial[2], kBlue, 1e-9);
}

TEST_F(VendorWarpMaker, IdentitySamplesFitTheIdentity) {
  test_warp_maker maker;
  maker.fHasDistortion = true;
  maker.fCurves[0] = dng_warp_params_rectilinear::kIdentity;
  ExpectNear(Compute(maker)->fRadial[0], dng_warp_params_rectilinear::kIdentity, 1e-12);
}

TEST_F(VendorWarpMaker, MakesNoOpcodeWithoutSamplesOrWhenTheyAreRejected) {
  test_warp_maker maker;
  maker.fHasDistortion = maker.fHasLateralCA = true;
  EXPECT_FALSE(Compute(maker));
  maker.fCurves[0] = kBarrel;
  maker.fRejectAll = true;
  maker.MakeWarpOpcode(*fNegative, Shared(), Info(), kArea);
  EXPECT_EQ(fNegative->OpcodeList3().Count(), 0u);

  maker.fRejectAll = false;
  maker.fOpcodeFlags = 1;
  // Lateral colour is still asked for but has no samples; distortion alone is enough for an
  // opcode.
  maker.MakeWarpOpcode(*fNegative, Shared(), Info(), kArea);
  ASSERT_EQ(fNegative->OpcodeList3().Count(), 1u);
  const auto* opcode = dynamic_cast<const zv_opcode_WarpRectilinear*>(&fNegative->OpcodeList3().Entry(0));
  ASSERT_NE(opcode, nullptr);
  EXPECT_EQ(opcode->Flags(), 1u);
}

TEST_F(VendorWarpMaker, ScalesABarrelToFillTheAreaOnlyWhenItMayEnlarge) {
  // Its ratio at the corners is below 1, so the corrected picture would leave the corners empty.
  const Coefficients barrel = {1, -0.08, 0, 0};
  test_warp_maker maker;
  maker.fHasDistortion = maker.fAutoScale = true;
  maker.fCurves[0] = barrel;
  const Coefficients scaled = Compute(maker)->fRadial[0];
  // Scaling replaces r by b r, so k[1] grows by the cube of b. Here b is about 1.031.
  const double b = scaled[0];
  EXPECT_GT(b, 1);
  EXPECT_LT(b, 2);
  ExpectNear(scaled, {b, barrel[1] * std::pow(b, 3), 0, 0}, 1e-12);
  // The border's largest ratio, at the middle of its long side, becomes just below 1.
  const double middle = std::hypot(149.5, 0.5) / 250;
  EXPECT_NEAR(Polynomial(scaled, middle) / middle, 0.99997, 2e-5);

  maker.fAllowEnlarge = false;
  ExpectNear(Compute(maker)->fRadial[0], barrel, 1e-9);
}

TEST_F(VendorWarpMaker, RescalesToAnAreaLargerThanTheCrop) {
  fNegative->SetDefaultCropOrigin(50, 30);
  fNegative->SetDefaultCropSize(300, 240);
  test_warp_maker maker;
  maker.fHasDistortion = true;
  maker.fCurves[0] = kBarrel;
  const dng_rect area = kArea;
  const auto params = Compute(maker, area);
  ASSERT_TRUE(params);
  // The crop's centre (150, 200) is the area's; its corners lie at 5/8 of the area's distance.
  EXPECT_EQ(params->fCenter, dng_point_real64(0.5, 0.5));
  // About 192.1 / 250, or 0.768. Samples count radii in the crop's half diagonal and the result in
  // the area's, so each r^2 brings a division by q^2 while k[0] stays: -0.06 becomes about -0.102.
  const double q = std::hypot(120, 150) / std::hypot(150, 200);
  ExpectNear(params->fRadial[0],
             {kBarrel[0], kBarrel[1] / (q * q), kBarrel[2] / std::pow(q, 4), kBarrel[3] / std::pow(q, 6)}, 1e-9);
}

}  // namespace
