// Epson's bodies, one row each, by camera code.

#include "raw/camera_data/epson_bodies.h"

#include <algorithm>

#include "raw/camera_data/camera_codes.h"

namespace {

using namespace camera;

const zv_epson_body kBodies[] = {
    {.fCode = kEpsonRD1, .fModel = "R-D1", .fBody = {.fColour = CameraColour{Adjusted()}, .fStandIn = kContaxNDigital}},
    {.fCode = kEpsonRD1s,
     .fModel = "R-D1s",
     .fBody = {.fColour = CameraColour{Adjusted()}, .fStandIn = kContaxNDigital}},
    // The R-D1x has the values of the R-D1.
    {.fCode = kEpsonRD1x,
     .fModel = "R-D1x",
     .fBody = {.fColour = CameraColour{Derived("Matrix", nullptr, 2009)}, .fStandIn = kFujifilmFinePixS2Pro},
     .fCropOrigin = EpsonCropOrigin{23, 15}},
};

}  // namespace

const zv_epson_body* FindEpsonBody(uint32_t code) {
  const auto* body = std::ranges::find(kBodies, code, &zv_epson_body::fCode);
  return body == std::end(kBodies) ? nullptr : body;
}

std::span<const zv_epson_body> EpsonBodies() { return kBodies; }
