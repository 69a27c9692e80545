// Mamiya's bodies, one row each, by camera code.

#include "raw/camera_data/mamiya_bodies.h"

#include <algorithm>

#include "raw/camera_data/camera_codes.h"

namespace {

using namespace camera;

const zv_mamiya_body kBodies[] = {
    {.fCode = kMamiyaZD,
     .fModel = "ZD",
     .fBody = {.fColour = CameraColour{Adjusted("Tvq 3.3")}, .fStandIn = kKodakNC2000}},
};

}  // namespace

const zv_mamiya_body* FindMamiyaBody(uint32_t code) {
  const auto* body = std::ranges::find(kBodies, code, &zv_mamiya_body::fCode);
  return body == std::end(kBodies) ? nullptr : body;
}

std::span<const zv_mamiya_body> MamiyaBodies() { return kBodies; }
