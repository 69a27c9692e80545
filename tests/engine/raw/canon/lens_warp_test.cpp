/*
 * Checks that zv_canon_warp_maker recovers a known lens distortion from samples in the maker
 * note's form, and when it reports distortion or lateral colour at all. WithDistortion samples a
 * curve of known k, and the fitted radial terms must give that k back.
 */
#include "raw/canon/lens_warp.h"

#include <gtest/gtest.h>

#include <cmath>

#include "foundation/host/engine_host.h"
#include "negative/engine_negative.h"
#include "negative/tiff/engine_shared.h"
#include "raw/camera_data/camera_codes.h"
#include "raw/file_info.h"

namespace {

constexpr dng_rect kArea(0, 0, 3000, 4000);

/// Samples of a lens that maps radius r of the corrected picture to r (1 + k r^2), as the maker note stores them.
zv_shared WithDistortion(double k) {
  zv_shared shared;
  auto& samples = shared.fCanon.fDistortion;
  samples.fCount = 7;
  const double halfDiagonal = std::hypot(4000.0, 3000.0) / 2;
  for (uint32_t i = 0; i < samples.fCount; ++i) {
    const double r = 0.1 + 0.15 * i;
    // Half the diagonal is 2500 pixels, so the radii run from 250 to 2500 in steps of 375.
    samples.fRadius[i] = static_cast<uint16_t>(std::lround(r * halfDiagonal));
    // Taken from the stored whole radius, so that radius and value agree even where rounding moved
    // it. At the corner, k = 0.04 gives 8192 * 1.04, stored as 8520.
    const double actual = samples.fRadius[i] / halfDiagonal;
    samples.fValue[i] = static_cast<int32_t>(std::lround(8192 * (1 + k * actual * actual)));
  }
  return shared;
}

TEST(CanonWarpMaker, FitsTheMakerNotesDistortion) {
  zv_host host;
  const auto negative = zv_negative::Make(host);
  // Width comes first here, unlike in kArea; both describe the same 4000 by 3000 picture.
  negative->SetDefaultCropSize(4000, 3000);
  const zv_info info;
  // With k = 0 every value is 8192, which stands for no distortion.
  for (const double k : {0.0, 0.04, -0.03}) {
    const zv_shared shared = WithDistortion(k);
    const zv_canon_warp_maker maker(shared, camera::kCanonEOS5DMarkIII);
    // Holds for k = 0 too: having samples counts, not how far they bend.
    EXPECT_TRUE(maker.fHasDistortion);
    EXPECT_FALSE(maker.fHasLateralCA);
    dng_warp_params_rectilinear params;
    ASSERT_TRUE(maker.ComputeWarpParams(*negative, shared, info, kArea, params)) << k;
    EXPECT_NEAR(params.fRadial[0][0], 1, 1e-3) << k;
    EXPECT_NEAR(params.fRadial[0][1], k, 2e-3) << k;
  }
}

TEST(CanonWarpMaker, FitsLateralColourOnlyForTheModelsThatRecordItSoundly) {
  zv_shared shared = WithDistortion(0.01);
  shared.fCanon.fRedAberration.fCount = shared.fCanon.fBlueAberration.fCount = 3;
  // Same samples, different camera code: only the code decides between this line and the next.
  EXPECT_FALSE(zv_canon_warp_maker(shared, camera::kCanonEOS5DMarkIII).fHasLateralCA);
  EXPECT_TRUE(zv_canon_warp_maker(shared, 74).fHasLateralCA);
  shared.fCanon.fDistortion.fCount = 0;
  EXPECT_FALSE(zv_canon_warp_maker(shared, 74).fHasDistortion);
}

}  // namespace
