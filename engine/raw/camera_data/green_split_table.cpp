// The green split of each camera, which the demosaic asks for by the model's name.

#include "raw/camera_data/green_split_table.h"

#include <array>
#include <optional>
#include <string_view>

#include "foundation/text/string.h"
#include "raw/camera_data/camera_body.h"

namespace {

using Limits = GreenSplitLimits;

// Shorthand for the rows that are described by one ratio. A row that needs its own lower end
// spells out the limits instead, as `{1 / 1.14, 1.04}` does.
constexpr Limits Ratio(double maxRatio) { return SplitRatio(maxRatio); }

// The order is lowest ratio, highest ratio, then the model's red, blue and constant terms, as
// `ParamsOf` unpacks them. Two rows share these limits, but just the "LEICA S2|S2" row drops them
// from ISO 640 on.
constexpr Limits kLeicaSLimits = {0.7, 1.03, {{-0.0432806, 0.00382629, 0.988812}}};

/// The models that have no camera code, and the names that a maker sold a body under elsewhere.
struct Row {
  // For a row, only the ratios and the model in here are read. The ISO bound that counts is the
  // row's own, below, not the one inside the limits.
  Limits fLimits;
  std::string_view fModels;  ///< Separated by bars.
  // The bound itself is already unlimited: with 640, ISO 639 has the limits and ISO 640 has none.
  uint32_t fUnlimitedFromISO = UINT32_MAX;
};

// Searched from the top, and the first row that lists the name decides, so a name belongs in one
// row.
constexpr Row kRows[] = {
    {kLeicaSLimits, "LEICA S2|S2", 640},
    {Ratio(1.04), "LEICA X1|LEICA X2|LEICA TL2"},
    {Ratio(1.05),
     "Leica V-LUX 2|Leica V-LUX 3|Leica V-LUX 4|Leica D-LUX 5|Leica V-LUX (Typ 114)|Pentax K-50|Pentax K-500"},
    {Ratio(1.06), "Canon EOS 1500D|Canon EOS 3000D|GR"},
    {Ratio(1.07), "Leica C (Typ 112)"},
    {Ratio(1.08), "Phase One IQ3 100MP Trichr"},
    {Ratio(1.09),
     "LEICA T (Typ 701)|LEICA TL|LEICA X VARIO (Typ 107)|LEICA X (Typ 113)|LEICA X-U (Typ 113)|RICOH RICOH LENS A16 "
     "24-85mm F3.5-5.5"},
    {Ratio(1.1), "LEICA S (Typ 007)|Leica M (Typ 240)|Leica M (Typ 262)|LEICA M-D (Typ 262)"},
    {Ratio(1.12), "Olympus E-M1_M2|Olympus E-M5_M2"},
    {Ratio(1.13), "LEICA M10"},
    {Ratio(1.17), "Leica D-LUX 6"},
    {Ratio(1.19), "Leica D-LUX (Typ 109)|Pentax MX-1|Pentax Q7"},
    {Ratio(1.28), "DXO ONE"},
    {{1 / 1.14, 1.04}, "Pentax K-01|Pentax K-30"},
    {{1 / 1.13, 1.06}, "RICOH GXR MOUNT A12"},
    {kLeicaSLimits, "Leica S3|LEICA S (Typ 006)"},
    {{0.85, 1.01, {{-0.0352309, 0.00500725, 1.0048}}}, "M9 Digital Camera"},
};

// `list` is a copy of the view, so cutting names off its front leaves the row as it was. "LEICA
// S2|S2" has its bar at 8: the first 8 characters are tried, 9 are removed, and "S2" is left.
bool IsListed(const dng_string& model, std::string_view list) {
  for (size_t bar; (bar = list.find('|')) != list.npos; list.remove_prefix(bar + 1))
    if (model.Matches(list.substr(0, bar))) return true;
  // The last name, or a lone one, has no bar behind it, so the loop never tries it.
  return model.Matches(list);
}

// Limits without a model give just the two ratios. With one, the mode is named and the three terms
// go into the vector in the order red, blue, constant.
zv_green_split_params ParamsOf(const Limits& limits) {
  if (!limits.fModel) return {limits.fMinRatio, limits.fMaxRatio};
  const auto [red, blue, constant] = *limits.fModel;
  return {zv_green_split_params::Mode::kRatios, limits.fMinRatio, limits.fMaxRatio, dng_vector_3(red, blue, constant)};
}

}  // namespace

// The first source that answers wins: the Sony test, then the body's row, then `kRows`, then
// default parameters. A body without a green split falls through to the table.
zv_green_split_params CameraGreenSplitParams(const dng_string& model, uint32_t iso, double noiseReductionApplied,
                                             double focalLength) {
  // This has to come before the body lookup, which could otherwise return limits for the same
  // picture. Exactly 0.5 still goes on to the lookup.
  if (model.StartsWith("Sony") && noiseReductionApplied > 0.5) return {};
  if (const zv_camera_body* body = FindCameraBodyOfModel(model.Str()); body && body->fGreenSplit) {
    const Limits& limits = *body->fGreenSplit;
    if (iso >= limits.fUnlimitedFromISO) return {};
    // Written as a negation so that a NaN focal length counts as unknown, like 0 or a negative
    // one. The body's own ratios and model are then set aside for the single ratio.
    if (limits.fMaxRatioForUnknownLens > 0 && !(focalLength > 0))
      return ParamsOf(Ratio(limits.fMaxRatioForUnknownLens));
    return ParamsOf(limits);
  }
  for (const Row& row : kRows) {
    if (IsListed(model, row.fModels))
      return iso < row.fUnlimitedFromISO ? ParamsOf(row.fLimits) : zv_green_split_params();
  }
  return {};
}
