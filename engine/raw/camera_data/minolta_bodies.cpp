// Minolta's bodies, one row each, by camera code.

#include "raw/camera_data/minolta_bodies.h"

#include <algorithm>

#include "raw/camera_data/camera_codes.h"

namespace {

using namespace camera;

// Holds Minolta's constant rows and finds one by its camera code. A row states only what differs
// from the struct's defaults, so the make is "Minolta" and the white 3965 unless it says
// otherwise. Both functions expose the table itself, so their results stay valid as long as the
// program runs.
constexpr std::string_view kKonicaMinolta = "Konica Minolta";
/// The white of the SLRs' 12-bit data.
constexpr uint32_t kSLRWhite = 4095;

// Designated initialisers have to follow the order of the struct's fields, so fMake goes before
// fModel and fWhite after fBody. The Maxxum rows alone raise the white to 4095, which is 2^12 - 1;
// a new SLR row that omitted it would get 3965.
const zv_minolta_body kBodies[] = {
    {.fCode = kMinoltaDiMAGE5,
     .fModel = "DiMAGE 5",
     .fBody = {.fColour = CameraColour{Pair()}, .fStandIn = kKodakNC2000}},
    {.fCode = kMinoltaDiMAGE7, .fModel = "DiMAGE 7", .fBody = {.fColour = CameraColour{Pair()}, .fStandIn = kNikonD1X}},
    {.fCode = kMinoltaDiMAGE7i,
     .fModel = "DiMAGE 7i",
     .fBody = {.fColour = CameraColour{Pair()}, .fStandIn = kNikonD1X}},
    {.fCode = kMinoltaDiMAGE7Hi,
     .fModel = "DiMAGE 7Hi",
     .fBody = {.fColour = CameraColour{Pair()}, .fStandIn = kNikonD1X}},
    {.fCode = kMinoltaDiMAGEA1,
     .fModel = "DiMAGE A1",
     .fBody = {.fColour = CameraColour{Adjusted()}, .fStandIn = kNikonD1X}},
    {.fCode = kKonicaMinoltaDiMAGEA2,
     .fMake = kKonicaMinolta,
     .fModel = "DiMAGE A2",
     .fBody = {.fColour = CameraColour{Adjusted()}, .fStandIn = kNikonD1X, .fStripes = true}},
    {.fCode = kKonicaMinoltaDiMAGEA200,
     .fMake = kKonicaMinolta,
     .fModel = "DiMAGE A200",
     .fBody = {.fColour = CameraColour{Adjusted()}, .fStandIn = kNikonD1X}},
    {.fCode = kKonicaMinoltaMaxxum5D,
     .fMake = kKonicaMinolta,
     .fModel = "Maxxum 5D",
     .fBody = {.fColour = CameraColour{Adjusted("Tvq 3.2")}, .fStandIn = kNikonD1X},
     .fWhite = kSLRWhite},
    {.fCode = kKonicaMinoltaMaxxum7D,
     .fMake = kKonicaMinolta,
     .fModel = "Maxxum 7D",
     .fBody = {.fColour = CameraColour{Adjusted()}, .fStandIn = kNikonD1X},
     .fWhite = kSLRWhite},
};

}  // namespace

const zv_minolta_body* FindMinoltaBody(uint32_t code) {
  const auto* body = std::ranges::find(kBodies, code, &zv_minolta_body::fCode);
  return body == std::end(kBodies) ? nullptr : body;
}

std::span<const zv_minolta_body> MinoltaBodies() { return kBodies; }
