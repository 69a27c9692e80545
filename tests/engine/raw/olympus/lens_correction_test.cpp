/*
 * Checks how the recorded lens distortion becomes a warp opcode in the third opcode list of a
 * negative. Each case builds its own negative, shared values and crop, runs the correction against
 * an active area and then reads the list. The correction takes the crop from the negative, so the
 * crop has to be set before the call.
 */
#include "raw/olympus/lens_correction.h"

#include <gtest/gtest.h>

#include <cmath>

#include "foundation/host/engine_host.h"
#include "negative/engine_negative.h"
#include "negative/opcodes/opcode_list.h"
#include "negative/opcodes/warp_opcodes.h"
#include "negative/tiff/engine_shared.h"
#include "raw/camera_data/camera_codes.h"
#include "raw/file_info.h"
#include "support/raises.h"

namespace {

// The host comes first because the initializer of the negative uses it, and members are built in
// order of declaration.
struct Setup {
  zv_host host;
  std::unique_ptr<zv_negative> negative = zv_negative::Make(host);
  zv_shared shared;
  zv_info info;
};

std::unique_ptr<Setup> Make(uint32_t code, uint32_t kind, const dng_rect& crop) {
  auto setup = std::make_unique<Setup>();
  setup->shared.fCameraCode = code;
  setup->shared.fOlympus.fLensCorrectionKind = kind;
  setup->shared.fOlympus.fDistortion = {-1, 2, 0, 1};  // k1, k2, k3, then k0
  setup->negative->SetDefaultCropOrigin(uint32_t(crop.l), uint32_t(crop.t));
  setup->negative->SetDefaultCropSize(crop.W(), crop.H());
  return setup;
}

TEST(ApplyOlympusLensCorrection, WarpsDirectlyWithinTheActiveArea) {
  const dng_rect active(0, 0, 300, 400);
  const dng_rect crop(50, 100, 250, 300);
  auto setup = Make(camera::kOlympusE3, 3, crop);
  ApplyOlympusLensCorrection(setup->shared, setup->info, active, *setup->negative);
  // Stops the test here on a wrong count, as the next statement reads entry 0.
  ASSERT_EQ(setup->negative->OpcodeList3().Count(), 1u);
  const auto& params =
      dynamic_cast<const dng_opcode_WarpRectilinear&>(setup->negative->OpcodeList3().Entry(0)).Params();
  // The polynomial's radius is rescaled from the crop's half diagonal to the active area's: (250 /
  // 141.42)^2 = 3.125. The r^2 term takes s and the r^4 term s^2, so k1 = -1 gives -3.125 and k2 =
  // 2 gives 19.53125.
  const double s = std::pow(std::hypot(150.0, 200.0) / std::hypot(100.0, 100.0), 2);
  EXPECT_EQ(params.fPlanes, 1u);
  EXPECT_DOUBLE_EQ(params.fCenter.v, 0.5);
  EXPECT_DOUBLE_EQ(params.fCenter.h, 0.5);
  EXPECT_DOUBLE_EQ(params.fRadial[0][0], 1);
  EXPECT_DOUBLE_EQ(params.fRadial[0][1], -s);
  EXPECT_DOUBLE_EQ(params.fRadial[0][2], 2 * s * s);

  // No valid distortion, or a crop that reaches beyond the active area.
  auto other = Make(camera::kOlympusE3, 2, crop);
  ApplyOlympusLensCorrection(other->shared, other->info, active, *other->negative);
  EXPECT_EQ(other->negative->OpcodeList3().Count(), 0u);
  auto wide = Make(camera::kOlympusE3, 3, active);
  EXPECT_RAISES(kErrorProgram,
                ApplyOlympusLensCorrection(wide->shared, wide->info, dng_rect(10, 10, 290, 390), *wide->negative));
}

TEST(ApplyOlympusLensCorrection, FitsTheSamplesOfTheModelsThatRecordThem) {
  const dng_rect active(0, 0, 300, 400);
  auto setup = Make(camera::kOlympusEM1, 3, active);
  // The last value is k0, so the radius is scaled by 1 and no higher term bends it.
  setup->shared.fOlympus.fDistortion = {0, 0, 0, 1};
  setup->shared.fOlympus.fLateralColor = {0, 0, 0, 0, 0, 0};
  // The identity and no lateral colour: nothing to fit.
  ApplyOlympusLensCorrection(setup->shared, setup->info, active, *setup->negative);
  EXPECT_EQ(setup->negative->OpcodeList3().Count(), 0u);
}

}  // namespace
