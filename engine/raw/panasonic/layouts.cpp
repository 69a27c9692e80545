// What each Panasonic and Leica model keeps of its sensor, by its body's row: the sizes it writes, the trim of each
// size, the shifts of its border and the phase of its mosaic.

#include <algorithm>
#include <array>

#include "foundation/core/errors.h"
#include "raw/camera_data/panasonic_bodies.h"
#include "raw/panasonic/reader.h"
#include "raw/vendor_reader.h"

namespace {

constexpr int32_t K = kKeptEdge;

/// Whether a model writes a sensor of this size.
bool AcceptsSize(const zv_panasonic_body& body, uint32_t w, uint32_t h) {
  if (w == 0 || h == 0) return false;
  if (body.fOnlySizes[0].fWidth == 0) return true;
  return std::ranges::any_of(body.fOnlySizes, [&](const PanasonicSensorSize& size) {
    return size.fWidth == w && h >= size.fLowest && h <= size.fHighest;
  });
}

uint32_t PhaseFromPattern(uint32_t pattern, uint32_t fallback) {
  switch (pattern) {
    case 1: return 1;
    case 2: return 0;
    case 3: return 3;
    case 4: return 2;
    default: return fallback;
  }
}

/// The border moved by the given amounts, with its arithmetic checked.
zv_edges Shifted(const zv_edges& border, const std::array<int32_t, 4>& shift) {
  const auto add = [](int32_t edge, int32_t change) {
    const int64_t sum = int64_t{edge} + change;
    Require(std::in_range<int32_t>(sum), "The sensor's border is out of range");
    return static_cast<int32_t>(sum);
  };
  return {add(border.fTop, shift[0]), add(border.fLeft, shift[1]), add(border.fBottom, shift[2]),
          add(border.fRight, shift[3])};
}

/// The trim that a rule leaves; its right and bottom edges never lie beyond the sensor's.
dng_rect Trimmed(const dng_rect& trim, const std::array<int32_t, 4>& rule, const dng_point& sensor) {
  const auto edge = [](int32_t edge, int32_t ruled, int32_t limit) {
    return ruled == K ? edge : std::min(ruled, limit);
  };
  return dng_rect(edge(trim.t, rule[0], INT32_MAX), edge(trim.l, rule[1], INT32_MAX), edge(trim.b, rule[2], sensor.v),
                  edge(trim.r, rule[3], sensor.h));
}

}  // namespace

std::optional<zv_panasonic_layout> PanasonicLayout(uint32_t code, const zv_panasonic_values& panasonic) {
  const zv_panasonic_body* body = FindPanasonicBody(code);
  if (!body) return std::nullopt;
  const uint32_t w = panasonic.fSensorWidth;
  const uint32_t h = panasonic.fSensorHeight;
  if (!AcceptsSize(*body, w, h)) return std::nullopt;
  const dng_point sensor(static_cast<int32_t>(CheckedRawSize(h, w).v), static_cast<int32_t>(w));
  const auto& rules = body->fRules;
  if ((body->fLayout & kListedWidths) != 0 &&
      std::ranges::none_of(rules, [&](const PanasonicSizeRule& rule) { return rule.NamesWidth(w); })) {
    return std::nullopt;
  }
  zv_panasonic_layout layout;
  dng_rect& t = layout.fTrim;
  t = dng_rect(0, 0, sensor.v, sensor.h);
  layout.fBorder = panasonic.fSensorBorder;
  uint32_t phase = body->fPhase.fValue;
  for (const PanasonicSizeRule& rule : rules) {
    if (!rule.Names(w, h)) continue;
    t = Trimmed(t, rule.fTrim, sensor);
    layout.fBorder = Shifted(layout.fBorder, rule.fBorderShift);
    if (rule.fPhase != K) phase = static_cast<uint32_t>(rule.fPhase);
  }
  layout.fPhase = body->fPhase.fFromPattern ? PhaseFromPattern(panasonic.fCFAPattern, phase) : phase;
  layout.fUserCrop = (body->fLayout & kUserCrop) != 0;
  layout.fPacked12 = (body->fLayout & kPacked12) != 0;
  layout.fFixedCrop = (body->fLayout & kFixedCrop) != 0;
  layout.fBorderRequired = (body->fLayout & kAnyBorder) == 0;
  layout.fCropTopShift = body->fCropTopShift;
  RequireFormat(!t.IsEmpty(), "Empty raw area");
  return layout;
}
