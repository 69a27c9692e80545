/*
 * Checks that sensor data is saved as linear rather than mosaic when the engine version to stay
 * compatible with is older than the first one able to demosaic that camera's pattern or layout.
 */
#include <gtest/gtest.h>

#include "foundation/host/engine_host.h"
#include "negative/negative.h"
#include "negative/sensor/mosaic_info.h"

namespace {

TEST(SaveCompatibility, DataIsSavedLinearForEnginesThatCannotDemosaicIt) {
  const struct {
    const char* model;
    dng_point pattern;
    uint32_t layout;
    uint32_t firstCapableEngine;
  } cases[] = {{"Fujifilm X-Pro1", {6, 6}, kCFALayoutRectangular, 0x07010000},
               {"Any", {2, 2}, kCFALayoutStaggeredE, 0x05040000},
               {"Fujifilm IS Pro", {2, 4}, kCFALayoutStaggeredA, 0x04060000},
               {"Fujifilm FinePix S5Pro", {2, 4}, kCFALayoutStaggeredA, 0x04010000}};
  for (const auto& sensor : cases) {
    zv_host host;
    const auto negative = dng_negative::Make(host);
    negative->SetModelName(sensor.model);
    negative->NeedMosaicInfo().fCFAPatternSize = sensor.pattern;
    negative->NeedMosaicInfo().fCFALayout = sensor.layout;
    EXPECT_FALSE(host.SaveLinearDNG(*negative));
    // One below the threshold must give linear data and the threshold itself must not, which pins
    // the comparison exactly. The host is new for each case, so the check above sees its default
    // version.
    host.fCompatibilityVersion = sensor.firstCapableEngine - 1;
    EXPECT_TRUE(host.SaveLinearDNG(*negative)) << sensor.model;
    host.fCompatibilityVersion = sensor.firstCapableEngine;
    EXPECT_FALSE(host.SaveLinearDNG(*negative)) << sensor.model;
  }
}

}  // namespace
