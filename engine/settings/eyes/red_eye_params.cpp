/*
 * Converts corrected eyes to lines of text and back, and compares them. A line is written with ten
 * fields, or with fifteen when a flag is set; reading also accepts twelve. Field functions shared
 * by printer and scanner fix the order on the line, while the comparisons go through an array of
 * the same first ten values.
 */
#include "settings/eyes/red_eye_params.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "settings/text/field_lines.h"

namespace {

// A line ends after one of three runs of fields.
constexpr uint32_t kShortFieldCount = 10;
// The ten short fields and the two flags; the highlight then adds three more.
constexpr uint32_t kFlagsFieldCount = 12;
constexpr uint32_t kLongFieldCount = 15;

void ShortFields(auto& line, auto& spot) {
  line.Number("x", spot.geometry.x)
      .Number("y", spot.geometry.y)
      .Number("width", spot.geometry.width)
      .Number("height", spot.geometry.height)
      .Number("alpha", spot.geometry.alpha)
      .Number("density", spot.density)
      .Number("strength", spot.strength)
      .Number("redBias", spot.redBias)
      .Number("pupilSize", spot.pupilSize)
      .Number("pupilDarkenAmount", spot.pupilDarkenAmount);
}

void FlagFields(auto& line, auto& spot) {
  line.Number("adaptivePupilColor", spot.adaptivePupilColor)
      .Number("gammaEncodeCorrection", spot.gammaEncodeCorrection);
}

void HighlightFields(auto& line, auto& spot) {
  line.Number("showPetEyeHighlight", spot.showPetEyeHighlight)
      .Number("highlightX", spot.highlightX)
      .Number("highlightY", spot.highlightY);
}

// Holds the values that `ShortFields` writes, so a field added there has to be added here too for
// the comparisons to see it.
std::array<double, kShortFieldCount> ShortValues(const zv_redeye_spot& spot) {
  const zv_ellipse_geometry& g = spot.geometry;
  return {g.x,          g.y,           g.width,      g.height,       g.alpha,
          spot.density, spot.strength, spot.redBias, spot.pupilSize, spot.pupilDarkenAmount};
}

std::optional<zv_redeye_spot> ParseSpot(std::string_view text) {
  zv_field_scanner line(text);
  zv_redeye_spot spot;
  ShortFields(line, spot);
  // The values are kept as they were written; the repair holds the slant and the amounts within their ranges, and
  // a spot whose ellipse it cannot draw repairs nothing.
  if (line.Count() < kShortFieldCount) return std::nullopt;

  // Each further run is read into a copy, so one that breaks off leaves no half-read values
  // behind: with 11 fields the spot from the short run is returned, and both flags keep their
  // defaults.
  zv_redeye_spot withFlags = spot;
  FlagFields(line, withFlags);
  if (line.Count() < kFlagsFieldCount) return spot;

  zv_redeye_spot withHighlight = withFlags;
  HighlightFields(line, withHighlight);
  return line.Count() < kLongFieldCount ? withFlags : withHighlight;
}

// Flags are compared exactly; `same` decides only for the two highlight coordinates.
bool SameFlagsAndHighlight(const zv_redeye_spot& a, const zv_redeye_spot& b, auto same) {
  return a.adaptivePupilColor == b.adaptivePupilColor && a.gammaEncodeCorrection == b.gammaEncodeCorrection &&
         a.showPetEyeHighlight == b.showPetEyeHighlight && same(a.highlightX, b.highlightX) &&
         same(a.highlightY, b.highlightY);
}

}  // namespace

bool zv_redeye_spot::operator==(const zv_redeye_spot& other) const {
  return ShortValues(*this) == ShortValues(other) && SameFlagsAndHighlight(*this, other, std::equal_to());
}

void zv_redeye_params::AddSpot(zv_redeye_spot spot, bool gammaEncodeCorrection) {
  // The argument replaces whatever flag the spot came with.
  spot.gammaEncodeCorrection = gammaEncodeCorrection;
  fSpecified = true;
  fSpots.push_back(spot);
}

void zv_redeye_params::Format(dng_string_list& lines) const {
  for (const zv_redeye_spot& spot : fSpots) {
    zv_field_printer line;
    ShortFields(line, spot);
    // With both flags off the line ends after ten fields, and reading it back gives the default
    // flags and highlight.
    if (spot.adaptivePupilColor || spot.gammaEncodeCorrection) {
      FlagFields(line, spot);
      HighlightFields(line, spot);
    }
    lines.Append(line.Text());
  }
}

void zv_redeye_params::Parse(const dng_string_list& lines) {
  // Leaves the list specified even when no line yields a spot.
  Reset();
  for (const dng_string& line : lines) {
    if (const auto spot = ParseSpot(line)) fSpots.push_back(*spot);
  }
}

bool zv_redeye_params::EqualsAtPrintPrecision(const zv_redeye_params& other) const {
  // Rounds to millionths: 0.1234561 and 0.1234564 both become 123456 and count as equal.
  const auto same = [](double a, double b) { return std::round(a * 1e6) == std::round(b * 1e6); };
  return fSpecified == other.fSpecified &&
         std::ranges::equal(fSpots, other.fSpots, [&](const zv_redeye_spot& a, const zv_redeye_spot& b) {
           return std::ranges::equal(ShortValues(a), ShortValues(b), same) && SameFlagsAndHighlight(a, b, same);
         });
}
