/*
 * Checks the lens corrections of Panasonic raws in two steps: which row of lateral colour values a
 * focal length selects, and the warp opcode fitted from such a row together with a distortion
 * record. The second test takes its 24 mm row from the function that the first one checks, works
 * out the wanted radii itself and compares them with the fitted polynomial of each colour plane.
 */
#include "raw/panasonic/lens_warp.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>

#include "foundation/host/engine_host.h"
#include "metadata/records/exif.h"
#include "negative/engine_negative.h"
#include "negative/opcodes/opcode_list.h"
#include "negative/opcodes/warp_opcodes.h"

namespace {

TEST(PanasonicLX3LateralColor, TakesTheRowNearestTheEquivalentFocalLength) {
  // An equivalent of 0 leaves the choice to the real focal length, and -9999 stands for no row at
  // all.
  const auto firstValue = [](uint32_t equivalent, double focal) {
    dng_exif exif;
    exif.fFocalLengthIn35mmFilm = equivalent;
    if (focal > 0) exif.fFocalLength = dng_urational(static_cast<uint32_t>(focal * 10), 10);
    const auto lateral = PanasonicLX3LateralColor(exif);
    return lateral ? lateral->fFirst[0] : -9999;
  };
  EXPECT_EQ(firstValue(10, 0), 145);     // Below the first key.
  EXPECT_EQ(firstValue(36, 0), 229);     // Between 35 and 37, the later.
  EXPECT_EQ(firstValue(99, 0), -126);    // Above the last.
  EXPECT_EQ(firstValue(0, 5.1), 278);    // 24 mm.
  EXPECT_EQ(firstValue(0, 12.8), -126);  // 60 mm.
  EXPECT_EQ(firstValue(0, 0), -9999);
}

/// The fitted radial function at a fraction g of the reach, against what the records ask there.
TEST(ApplyPanasonicLensWarp, FitsTheRecordsAboutTheBordersCentre) {
  zv_host host;
  const auto negative = zv_negative::Make(host);
  zv_panasonic_lens lens;
  lens.fDistortion = zv_panasonic_lens::Distortion{.fScale = 2000, .fTerms = {3277, -1000, 300, 0}};
  dng_exif exif;
  exif.fFocalLengthIn35mmFilm = 24;
  lens.fLateralColor = PanasonicLX3LateralColor(exif);
  const zv_edges border{10, 20, 1010, 1520};
  const dng_rect trim(0, 0, 1020, 1540);
  ApplyPanasonicLensWarp(lens, border, trim, *negative);
  ASSERT_EQ(negative->OpcodeList3().Count(), 1u);
  const auto& params = dynamic_cast<const dng_opcode_WarpRectilinear&>(negative->OpcodeList3().Entry(0)).Params();
  EXPECT_DOUBLE_EQ(params.fCenter.v, 510.0 / 1020);
  EXPECT_DOUBLE_EQ(params.fCenter.h, 770.0 / 1540);
  ASSERT_EQ(params.fPlanes, 3u);

  const double reach = std::hypot(510.0, 770.0);
  const double unit = 2296;
  for (uint32_t plane = 0; plane < 3; ++plane) {
    for (const double g : {0.3, 0.7, 1.0}) {
      // x is the radius in units of the record's scale, and d the radius after the distortion
      // terms, as a fraction of the reach: at g = 1, x is 0.462 and d about 0.904.
      const double x = reach / 2000 * g;
      const double q0 = 1 / (3277 * 0x1p-15 + 1);
      const double d = (q0 + q0 * -1000 * 0x1p-15 * x * x + q0 * 300 * 0x1p-15 * std::pow(x, 4)) * x / (reach / 2000);
      // Lateral colour moves red and blue only, along straight lines between the measured radii.
      const double h = reach / unit * g;
      const std::array<double, 5> red = {0, 278, 200, -594, -3501};
      const std::array<double, 5> blue = {0, -861, -1452, -1340, 78};
      const auto& values = plane == 0 ? red : blue;
      // The cap at 3 keeps step + 1 inside the five values when h reaches 1. Here h is at most
      // 0.402, which gives step 1 and along 0.609.
      const auto step = static_cast<size_t>(std::min(h * 4, 3.0));
      const double along = h * 4 - double(step);
      const double shift = plane == 1 ? 0 : (values[step] + along * (values[step + 1] - values[step])) * 0.001;
      // Green's target is g itself. Blue's at g = 1 is about 1.0013, so a fit that left out the
      // lateral shift would miss the tolerance.
      const double target = (h - shift / unit) / (reach / unit);
      const auto& c = params.fRadial[plane];
      const double fitted = c[0] * d + c[1] * std::pow(d, 3) + c[2] * std::pow(d, 5) + c[3] * std::pow(d, 7);
      EXPECT_NEAR(fitted, target, 1e-4) << plane << " " << g;
    }
  }
}

}  // namespace
