/*
 * Checks which Sony lens samples become a warp opcode in a negative, and with what coefficients. A
 * helper makes a fresh negative of three colour channels, runs ApplySonyLensCorrections on it with
 * the given camera code and samples, and copies out the results, since the negative ends with the
 * helper. The tests then look at the number of entries in opcode list 3, the radial terms of the
 * warp and the EXIF record's flag for lens distortion.
 */
#include "raw/sony/lens_warp.h"

#include <gtest/gtest.h>

#include "foundation/host/engine_host.h"
#include "metadata/records/exif.h"
#include "negative/engine_negative.h"
#include "negative/opcodes/opcode_list.h"
#include "negative/opcodes/warp_opcodes.h"
#include "raw/camera_data/camera_codes.h"
#include "raw/file_info.h"

namespace {

struct Corrected {
  uint32_t fOpcodes = 0;
  dng_warp_params_rectilinear fParams;
  bool fLensDistortInfo = false;
};

Corrected Correct(uint32_t code, std::vector<int16_t> distortion, std::vector<int16_t> aberration) {
  zv_host host;
  const auto negative = zv_negative::Make(host);
  negative->SetColorChannels(3);
  zv_shared shared;
  shared.fCameraCode = code;
  shared.fSony.fDistortion = std::move(distortion);
  shared.fSony.fAberration = std::move(aberration);
  const zv_info info;
  ApplySonyLensCorrections(*negative, shared, info, dng_rect(0, 0, 3648, 5472));
  Corrected corrected;
  corrected.fOpcodes = negative->OpcodeList3().Count();
  // Entry(0) exists only when an opcode was added. The cast is to a reference, so an opcode of
  // another kind throws std::bad_cast instead of giving a null pointer.
  if (corrected.fOpcodes != 0) {
    corrected.fParams = dynamic_cast<const dng_opcode_WarpRectilinear&>(negative->OpcodeList3().Entry(0)).Params();
  }
  corrected.fLensDistortInfo = negative->ExifRecord().HasLensDistortInfo();
  return corrected;
}

TEST(ApplySonyLensCorrections, FitsTheSamplesThatCanBeFitted) {
  using namespace camera;
  const std::vector<int16_t> barrel = {0, -20, -80, -180, -320, -500};
  const Corrected rx10 = Correct(kSonyDSCRX10, barrel, {});
  EXPECT_EQ(rx10.fOpcodes, 1u);
  EXPECT_TRUE(rx10.fLensDistortInfo);

  // All zeros, a single sample and seventeen are not fitted; the file still opens.
  EXPECT_EQ(Correct(kSonyDSCRX10, std::vector<int16_t>(6, 0), {}).fOpcodes, 0u);
  EXPECT_EQ(Correct(kSonyDSCRX10, {-40}, {}).fOpcodes, 0u);
  EXPECT_EQ(Correct(kSonyDSCRX10, std::vector<int16_t>(17, -40), {}).fOpcodes, 0u);
  // A model that corrects nothing in the camera, without lateral-colour samples.
  EXPECT_EQ(Correct(kSonyILCE7M3, barrel, {}).fOpcodes, 0u);
}

TEST(ApplySonyLensCorrections, ScalesLateralColourSamples) {
  // Eleven red samples of 1000 and eleven blue of -1000: radii i / 10, values (1 + d) r.
  std::vector<int16_t> aberration(11, 1000);
  aberration.insert(aberration.end(), 11, -1000);
  const Corrected corrected = Correct(camera::kSonyILCE7M3, {}, aberration);
  ASSERT_EQ(corrected.fOpcodes, 1u);
  ASSERT_EQ(corrected.fParams.fPlanes, 3u);
  // A sample of 1000 becomes 1000 / 16384 * 0.01, about 0.00061, and 0.8 of that leaves d at about
  // 0.000488.
  const double d = 0.8 * (1000 * 0x1p-14 * 0.01);
  EXPECT_NEAR(corrected.fParams.fRadial[0][0], 1 + d, 1e-9);
  EXPECT_NEAR(corrected.fParams.fRadial[2][0], 1 - d, 1e-9);
  // The values grow in proportion to the radius, so the next coefficient has nothing left to fit.
  EXPECT_NEAR(corrected.fParams.fRadial[0][1], 0, 1e-9);
}

}  // namespace
