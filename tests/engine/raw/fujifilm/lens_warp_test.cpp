/*
 * Checks how the lens corrections recorded as samples over the radius become a warp and a vignette
 * opcode. Each test puts samples into the file's info, runs the code on an area of fixed size, and
 * looks at the result. Both also give samples that correct nothing, which must yield no
 * correction.
 */
#include "raw/fujifilm/lens_warp.h"

#include <gtest/gtest.h>

#include "foundation/host/engine_host.h"
#include "negative/engine_negative.h"
#include "negative/opcodes/opcode_list.h"
#include "negative/opcodes/radial_vignette.h"
#include "negative/tiff/engine_shared.h"
#include "raw/file_info.h"

namespace {

// Rows by columns, with a diagonal of 5000: the sides are 3, 4 and 5 thousand.
constexpr dng_rect kArea(0, 0, 3000, 4000);

// The count is taken from the radii alone, so both lists must be equally long. Values become
// fractions over 10000: 0.25 is 2500/10000.
zv_fuji_lens_samples Samples(std::initializer_list<double> radii, std::initializer_list<double> values) {
  zv_fuji_lens_samples samples{.fPresent = true, .fCount = static_cast<uint32_t>(radii.size())};
  for (const double r : radii) samples.fRadius.push_back(dng_srational::FromReal64(r, 10000));
  for (const double v : values) samples.fValue.push_back(dng_srational::FromReal64(v, 10000));
  return samples;
}

TEST(FujiWarpMaker, RejectsDistortionThatIsZeroEverywhere) {
  zv_host host;
  const auto negative = zv_negative::Make(host);
  negative->SetDefaultCropSize(4000, 3000);
  zv_info info;
  info.fRAF.fDistortion = Samples({0.2, 0.4, 0.6, 0.8, 1.0}, {0, 0, 0, 0, 0});
  const zv_shared shared;
  dng_warp_params_rectilinear params;
  EXPECT_FALSE(zv_fuji_warp_maker(info, 150).ComputeWarpParams(*negative, shared, info, kArea, params));

  // The same radii with values of -5 r², such as -5 * 0.16 = -0.8 at 0.4, so only the values can
  // change the answer.
  info.fRAF.fDistortion = Samples({0.2, 0.4, 0.6, 0.8, 1.0}, {-0.2, -0.8, -1.8, -3.2, -5.0});
  EXPECT_TRUE(zv_fuji_warp_maker(info, 150).ComputeWarpParams(*negative, shared, info, kArea, params));
}

TEST(BuildFujiVignetteOpcode, TurnsPercentagesIntoGainsWithinBounds) {
  zv_host host;
  zv_info info;
  info.fRAF.fVignetteRadius = 2500;  // Half the diagonal of the area.
  // Light falls to 50 % at the edge: a gain of 2 there.
  info.fRAF.fVignetting = Samples({0, 0.25, 0.5, 0.75, 1.0}, {100, 97, 88, 72, 50});
  const auto negative = zv_negative::Make(host);
  BuildFujiVignetteOpcode(info, 150, kArea, *negative);
  ASSERT_EQ(negative->OpcodeList2().Count(), 1u);
  // Casting to a reference throws if the opcode is of another type, which fails the test.
  const auto& opcode = dynamic_cast<const dng_opcode_FixVignetteRadial&>(negative->OpcodeList2().Entry(0));
  const dng_vignette_radial_params params = opcode.GetParams(*negative);
  // The reference radius is the corner's, where the gain 1 + k1 + ... + k5 is the fitted 2.
  double corner = 1;
  for (const double k : params.fCoefficients) corner += k;
  EXPECT_NEAR(corner, 2, 0.02);

  // All at 100 %: nothing to correct.
  info.fRAF.fVignetting = Samples({0, 0.5, 1.0}, {100, 100, 100});
  // A new negative, as the first already holds an opcode and its count could not be 0.
  const auto untouched = zv_negative::Make(host);
  BuildFujiVignetteOpcode(info, 150, kArea, *untouched);
  EXPECT_EQ(untouched->OpcodeList2().Count(), 0u);
}

}  // namespace
