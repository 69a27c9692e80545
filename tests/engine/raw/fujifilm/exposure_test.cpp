#include "raw/fujifilm/exposure.h"

#include <gtest/gtest.h>

#include <cmath>
#include <optional>

#include "foundation/host/engine_host.h"
#include "negative/engine_negative.h"
#include "raw/camera_data/camera_codes.h"
#include "raw/file_info.h"

namespace {

using namespace camera;

TEST(FujiExposure, FollowsTheBodyTheSpeedAndTheRecordedCompensation) {
  struct Case {
    const char* what;
    uint32_t code;
    uint32_t iso;
    std::optional<double> compensation;
    uint32_t dynamicRange;
    double baseline;
    double shadow;
  };
  const Case cases[] = {
      {"digital gain above 2500", kFujifilmXPro1, 3200, {}, 0, std::log2(3200 / 2500.0), 2500 / 3200.0},
      {"no gain at 2500", kFujifilmXPro1, 2500, {}, 0, 0, 1},
      {"recorded compensation", kFujifilmXT2, 200, 1.0, 0, -1.5, 1},
      {"no compensation recorded", kFujifilmXT2, 200, {}, 0, 0, 1},
      {"the 24-megapixel bodies at 100", kFujifilmXE3, 100, {}, 0, -1, 1},
      {"the X100 above 3200", kFujifilmFinePixX100, 6400, {}, 0, 2, 0.25},
      {"dynamic range 400", kFujifilmX20, 200, {}, 400, 2, 0.25},
      // The X-T1 brightens a quarter stop from 2500 up, on top of its digital gain.
      {"the X-T1 at 3200",
       kFujifilmXT1,
       3200,
       {},
       0,
       std::log2(3200 / 2500.0) + 0.25,
       2500 / 3200.0 * std::exp2(-0.25)},
      // The setting's darkening is partly undone by the camera at high speeds.
      {"dynamic range 200 on an X-A1 at 3200",
       kFujifilmXA1,
       3200,
       {},
       200,
       std::log2(3200 / 2500.0) + 0.67,
       2500 / 3200.0 * std::exp2(-0.67)},
  };
  zv_host host;
  for (const Case& c : cases) {
    const auto negative = zv_negative::Make(host);
    zv_raf_values raf;
    raf.fHasExposureCompensation = c.compensation.has_value();
    raf.fExposureCompensation = c.compensation.value_or(0);
    SetFujiExposure(*negative, c.code, raf, c.iso, c.dynamicRange);
    // The negative keeps the baseline exposure to a hundredth of a stop.
    EXPECT_NEAR(negative->BaselineExposure(), c.baseline, 0.005) << c.what;
    EXPECT_NEAR(negative->ShadowScale(), c.shadow, 1e-4) << c.what;
  }
}

}  // namespace
