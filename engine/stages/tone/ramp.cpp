/*
 * Turns a black and a white per channel into three curves that share the smallest black, applied
 * as 16-bit tables; blacks of 0 with whites of 1 append nothing.
 */
#include "stages/tone/ramp.h"

#include <algorithm>

#include "stages/tone/curves.h"
#include "stages/tone/rgb_tone.h"

void AppendStage_Ramp(zv_pipe& pipe, const std::array<double, 3>& blacks, const std::array<double, 3>& whites) {
  if (blacks == std::array{0.0, 0.0, 0.0} && whites == std::array{1.0, 1.0, 1.0}) return;
  const double minBlack = *std::min_element(blacks.begin(), blacks.end());
  const auto ramp = [&](size_t i) { return dng_function_exposure_ramp(whites[i], blacks[i], minBlack); };
  AppendStage_RGBCurveTables(pipe, ramp(0), ramp(1), ramp(2), false);
}
