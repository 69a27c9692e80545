/*
 * Passes each question about a camera model to one function pointer shared by the process;
 * installing another replaces it for later calls.
 */
#include "stages/demosaic/hot_pixels.h"

#include "foundation/core/errors.h"

namespace {

constinit zv_hot_pixel_source gHotPixelSource = nullptr;

}  // namespace

void InstallHotPixelSource(zv_hot_pixel_source source) { gHotPixelSource = source; }

HotPixelKind HotPixelsOf(const dng_string& model) {
  Require(gHotPixelSource != nullptr, "The hot pixels of the cameras are not installed");
  return gHotPixelSource(model);
}
