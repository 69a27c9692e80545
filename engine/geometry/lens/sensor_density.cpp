/*
 * Keeps one process-wide function pointer that answers sensor density queries; installing again
 * replaces it, and a null pointer makes the next query raise.
 */
#include "geometry/lens/sensor_density.h"

#include "foundation/core/errors.h"

namespace {

constinit zv_sensor_density_source gSensorDensitySource = nullptr;

}  // namespace

void InstallSensorDensitySource(zv_sensor_density_source source) { gSensorDensitySource = source; }

std::optional<double> SensorDensityOf(std::string_view model, int32_t width, int32_t height) {
  Require(gSensorDensitySource != nullptr, "The sensors of the cameras are not installed");
  return gSensorDensitySource(model, width, height);
}
