// Contax's bodies, one row each, by camera code.

#include "raw/camera_data/contax_bodies.h"

#include <algorithm>

#include "raw/camera_data/camera_codes.h"

namespace {

using namespace camera;

// Finds a body's row by camera code with a linear search of one static table, so the pointer or
// span handed out stays good for the whole run; the colour values come first because the row takes
// their address.
constexpr ColourValues kNDigitalColour = {
    .fA = {0.7641, 0.1039, -0.1121, -0.5689, 1.2389, 0.3753, -0.1608, 0.3578, 0.7371},
    .fD65 = {0.8036, 0.1038, -0.1057, -0.7831, 1.5208, 0.2840, -0.3133, 0.5219, 0.6982}};

const zv_contax_body kBodies[] = {
    {.fCode = kContaxNDigital,
     .fModel = "N Digital",
     .fBody = {.fColour = CameraColour{Adjusted({}, &kNDigitalColour)}}},
};

}  // namespace

const zv_contax_body* FindContaxBody(uint32_t code) {
  const auto* body = std::ranges::find(kBodies, code, &zv_contax_body::fCode);
  return body == std::end(kBodies) ? nullptr : body;
}

std::span<const zv_contax_body> ContaxBodies() { return kBodies; }
