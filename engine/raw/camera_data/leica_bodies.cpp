// Leica's own bodies, one row each, by camera code.

#include "raw/camera_data/leica_bodies.h"

#include <algorithm>
#include <ranges>

#include "foundation/text/ascii.h"
#include "raw/camera_data/camera_codes.h"

namespace {

using namespace camera;

// Finds one of Leica's rows, by camera code or by an alternative name that a picture file gives,
// and hands out pointers into one constant table.
const zv_leica_body kBodies[] = {
    {.fCode = kLeicaM8,
     .fModel = "M8",
     .fBody = {.fColour = CameraColour{Adjusted("Tvq 3.6")}, .fStandIn = kLeicaDIGILUX2},
     .fOtherNames = "M8 Digital Camera|Leica M8 Digital|Leica M8 Digital Camera"},
};

// Each piece between bars is compared on its own; an empty list has no pieces, so it matches no
// model.
bool IsOtherName(const zv_leica_body& body, std::string_view model) {
  return std::ranges::any_of(body.fOtherNames | std::views::split('|'), [&](const auto name) {
    return MatchesCString(model, std::string_view(name.begin(), name.end()));
  });
}

}  // namespace

const zv_leica_body* FindLeicaBody(uint32_t code) {
  const auto* body = std::ranges::find(kBodies, code, &zv_leica_body::fCode);
  return body == std::end(kBodies) ? nullptr : body;
}

// Searches only the alternative names, not fModel; if two rows listed the same name, the earlier
// one would win.
const zv_leica_body* FindLeicaBodyOfOtherName(std::string_view model) {
  const auto* body = std::ranges::find_if(kBodies, [&](const zv_leica_body& b) { return IsOtherName(b, model); });
  return body == std::end(kBodies) ? nullptr : body;
}

std::span<const zv_leica_body> LeicaBodies() { return kBodies; }
