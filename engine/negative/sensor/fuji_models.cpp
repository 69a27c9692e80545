/*
 * Answers what is known of a camera model's sensor through one installed function, shared by the
 * whole program.
 */
#include "negative/sensor/fuji_models.h"

#include "foundation/core/errors.h"

namespace {

// Has no lock, so it must be installed before other threads ask.
constinit zv_fuji_sensor_source gFujiSensorSource = nullptr;

}  // namespace

void InstallFujiSensorSource(zv_fuji_sensor_source source) { gFujiSensorSource = source; }

zv_fuji_sensor FujiSensorOf(const dng_string& model) {
  Require(gFujiSensorSource != nullptr, "The sensors of the cameras are not installed");
  return gFujiSensorSource(model);
}

bool IsFujiXTransModel(const dng_string& model) { return FujiSensorOf(model).fKind == FujiSensorKind::kXTrans; }

bool IsFujiEXRModel(const dng_string& model) { return FujiSensorOf(model).fKind == FujiSensorKind::kEXR; }
