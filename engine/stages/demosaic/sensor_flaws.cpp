/*
 * Answers what is known of a sensor through one installed function, which must be set before the
 * first question and can be replaced later.
 */
#include "stages/demosaic/sensor_flaws.h"

#include "foundation/core/errors.h"

namespace {

constinit zv_sensor_flaws_source gSensorFlawsSource = nullptr;

}  // namespace

void InstallSensorFlawsSource(zv_sensor_flaws_source source) { gSensorFlawsSource = source; }

zv_sensor_flaws SensorFlawsOf(const dng_string& model) {
  Require(gSensorFlawsSource != nullptr, "The flaws of the cameras' sensors are not installed");
  return gSensorFlawsSource(model);
}
