/*
 * Builds, reads, writes and digests clone and heal spots whose geometry lives in their masks.
 * Centre and radius are read back from the first mask, so replacing that mask moves or resizes the
 * spot. A line of text passes through zv_retouch_area::Parse, which constructs a circle and
 * normalizes it, before the list adds it. Writing skips spots that are not circles, so these do
 * not survive a trip through text, while the fingerprint covers them too.
 */
#include "settings/retouch/retouch_params.h"

#include "foundation/core/errors.h"
#include "foundation/core/scalar.h"
#include "settings/digests/stored_precision.h"
#include "settings/masks/mask.h"
#include "settings/text/enum_names.h"
#include "settings/text/field_lines.h"

namespace {

// Stands in the order of the enumerators of SpotSourceState, as the two arrays below do for
// theirs; keep both sides in step.
constexpr const char* kSourceStateNames[] = {"sourceInvalid", "sourceAutoComputed", "sourceSetExplicitly"};
constexpr const char* kSpotTypeNames[] = {"clone", "heal"};
constexpr const char* kMethodNames[] = {"poisson", "gaussian"};

// Has to stay the inverse of the 1e6 in Quantize.
constexpr double kStoredStep = 0.000001;

// Clamps before scaling, which keeps the product within int32_t for the ranges used here. For
// example 0.12345678 becomes 123456.78, then 123457, then 0.123457.
double Quantize(double x, double low, double high) { return RoundTo<int32_t>(Clamp(x, low, high) * 1e6) * kStoredStep; }
dng_point_real64 Quantize(dng_point_real64 point) { return {Quantize(point.v, 0, 1), Quantize(point.h, 0, 1)}; }

// Null for an empty list as well as for a first mask of another kind, so callers need one test for
// both.
template <class Mask>
const Mask* FirstMask(const zv_mask_list& masks) {
  return masks.empty() ? nullptr : masks.front().As<Mask>();
}

}  // namespace

const char* SpotSourceStateName(SpotSourceState state) { return NameOfEnum(kSourceStateNames, state); }
const char* SpotTypeName(SpotType type) { return NameOfEnum(kSpotTypeNames, type); }
const char* HealMethodName(HealMethod method) { return NameOfEnum(kMethodNames, method); }

std::optional<SpotSourceState> SpotSourceStateFromName(std::string_view name) {
  return EnumFromName<SpotSourceState>(kSourceStateNames, name);
}
std::optional<SpotType> SpotTypeFromName(std::string_view name) { return EnumFromName<SpotType>(kSpotTypeNames, name); }
std::optional<HealMethod> HealMethodFromName(std::string_view name) {
  return EnumFromName<HealMethod>(kMethodNames, name);
}

// A clone with the Poisson method starts with a feather of 0.75; the other three combinations
// start with 0. The spot has no source until fSourceState is set.
zv_retouch_area::zv_retouch_area(dng_point_real64 center, double radius, SpotType type, HealMethod method)
    : fSpotType(type),
      fMethod(method),
      fFeather(type == SpotType::kClone && method == HealMethod::kPoisson ? kCloneFeather : 0) {
  zv_mask_ellipse circle;
  circle.fEllipse = {center, {radius, radius}};
  circle.fCenterValue = circle.fPerimeterValue = 1;
  fMasks.push_back(std::move(circle));
}

// Tries the ellipse first, then the stroke. The stroke's null test has to come before its first
// dab is read.
dng_point_real64 zv_retouch_area::Center() const {
  if (const auto* ellipse = FirstMask<zv_mask_ellipse>(fMasks)) return ellipse->fEllipse.fCenter;
  const auto* stroke = FirstMask<zv_mask_paint>(fMasks);
  return stroke && !stroke->IsNull() ? stroke->fDabs.front().fCenter : kNoMaskCenter;
}

// Takes the horizontal radius. For an ellipse of 0.1 by 0.05 (vertical by horizontal) this is
// 0.05, so ask IsCircle before treating it as the whole shape.
double zv_retouch_area::Radius() const {
  const auto* ellipse = FirstMask<zv_mask_ellipse>(fMasks);
  return ellipse ? ellipse->fEllipse.fRadius.h : -1;
}

// The exact comparison works because the constructor and Normalize write one value to both radii.
bool zv_retouch_area::IsCircle() const {
  const auto* ellipse = FirstMask<zv_mask_ellipse>(fMasks);
  return ellipse && ellipse->fEllipse.fRadius.v == ellipse->fEllipse.fRadius.h;
}

zv_mask_list zv_retouch_area::SourceMasks() const {
  zv_mask_list moved;
  if (!HasSource()) return moved;
  for (std::unique_ptr<zv_mask>& mask : CloneMaskList(fMasks)) {
    // The same offset goes to each mask, so the first lands on the source and the rest keep their
    // places around it. With a centre of (0.4, 0.4) and a source of (0.6, 0.5) the shift is (0.2,
    // 0.1). Clones are moved, so fMasks stays put.
    mask->Offset(fSource - Center());
    moved.push_back(std::move(mask));
  }
  return moved;
}

// Leaves a spot that is not a circle entirely as it is, its source included. Otherwise a changed
// copy replaces the first mask, and further masks are not touched.
void zv_retouch_area::Normalize() {
  if (!IsCircle()) return;
  zv_mask_ellipse circle = *FirstMask<zv_mask_ellipse>(fMasks);
  // The lower limit is one stored step, so a radius of 0 or less becomes 0.000001 and cannot
  // vanish in the text; 0.2 becomes 0.15.
  const double radius = Quantize(Radius(), kStoredStep, kMaxRadius);
  circle.fEllipse.fCenter = Quantize(Center());
  circle.fEllipse.fRadius = {radius, radius};
  fMasks.front() = std::move(circle);
  // Without a source fSource may still be (-1, -1), which Quantize would turn into the real corner
  // (0, 0).
  if (HasSource()) fSource = Quantize(fSource);
}

dng_string zv_retouch_area::Format() const {
  zv_field_printer line;
  line.Number("centerX", Center().h)
      .Number("centerY", Center().v)
      .Number("radius", Radius())
      .Word("sourceState", SpotSourceStateName(fSourceState))
      .Number("sourceX", fSource.h)
      .Number("sourceY", fSource.v)
      .Word("spotType", SpotTypeName(fSpotType));
  // Left out at 1, which is the value Parse starts from when the field is absent.
  if (fOpacity != 1) line.Number("opacity", fOpacity, 4);
  return dng_string(line.Text());
}

std::optional<zv_retouch_area> zv_retouch_area::Parse(std::string_view line) {
  dng_point_real64 center, source;
  double radius = 0, opacity = 1;
  std::string stateName, typeName;
  zv_field_scanner(line)
      .Number("centerX", center.h)
      .Number("centerY", center.v)
      .Number("radius", radius)
      .Letters("sourceState", stateName)
      .Number("sourceX", source.h)
      .Number("sourceY", source.v)
      .Letters("spotType", typeName)
      .Number("opacity", opacity);

  const auto state = SpotSourceStateFromName(stateName);
  const auto type = SpotTypeFromName(typeName);
  // The names start empty, so a line that lacks either field is rejected here, like one with an
  // unknown name.
  if (!state || !type) return std::nullopt;

  // The line does not hold the method, so a heal written as Gaussian comes back as Poisson. The
  // constructor also picks the feather: 0.75 for a clone, 0 for a heal.
  zv_retouch_area area(center, radius, *type, HealMethod::kPoisson);
  area.fSourceState = *state;
  area.fSource = source;
  area.fHealVersion = 0;
  // An opacity outside 0 to 1 is ignored, not clamped, and the spot keeps 1.
  if (opacity >= 0 && opacity <= 1) area.fOpacity = opacity;
  area.Normalize();
  return area;
}

// Compares unrounded values, and fSource even when there is no source. Unequal spots can therefore
// share a fingerprint.
bool zv_retouch_area::operator==(const zv_retouch_area& other) const {
  return fSourceState == other.fSourceState && fSource == other.fSource && fSpotType == other.fSpotType &&
         fOpacity == other.fOpacity && fFeather == other.fFeather && fMethod == other.fMethod &&
         fHealVersion == other.fHealVersion && fMasks == other.fMasks;
}

void zv_retouch_params::CheckIndex(uint32_t index) const {
  Require(index < Count(), "zv_retouch_params sIndex out of bounds.");
}

const zv_retouch_area& zv_retouch_params::Area(uint32_t index) const {
  CheckIndex(index);
  return fAreas[index];
}

void zv_retouch_params::SetArea(uint32_t index, zv_retouch_area area) {
  CheckIndex(index);
  fAreas[index] = std::move(area);
}

// Marks the settings as specified again, which matters after Clear.
uint32_t zv_retouch_params::AddArea(zv_retouch_area area) {
  fSpecified = true;
  fAreas.push_back(std::move(area));
  return Count() - 1;
}

// Later spots move down by one, so indices held beyond this one change meaning. Removing the last
// spot leaves fSpecified alone, unlike Clear.
void zv_retouch_params::RemoveArea(uint32_t index) {
  CheckIndex(index);
  fAreas.erase(fAreas.begin() + index);
}

void zv_retouch_params::Clear() {
  fSpecified = false;
  fAreas.clear();
}

void zv_retouch_params::Format(dng_string_list& lines) const {
  for (const zv_retouch_area& area : fAreas) {
    if (area.IsCircle()) lines.Append(area.Format());
  }
}

// Reset leaves fSpecified true, so an empty list of lines gives settings that explicitly have no
// spots.
void zv_retouch_params::Parse(const dng_string_list& lines) {
  Reset();
  for (const dng_string& line : lines) {
    if (auto area = zv_retouch_area::Parse(line)) AddArea(std::move(*area));
  }
}

dng_fingerprint zv_retouch_params::Fingerprint() const {
  dng_md5_printer printer;
  printer.ProcessValues(fSpecified);
  for (const zv_retouch_area& area : fAreas) {
    // The count marks where one spot's masks end.
    printer.ProcessValues(uint64_t{area.fMasks.size()});
    for (const zv_mask_ref& mask : area.fMasks) mask.AddToDigest(printer);

    // A leftover position without a source is digested as zeros, so it cannot change the result.
    const dng_point_real64 source = area.HasSource() ? area.fSource : dng_point_real64();
    printer.ProcessValues(area.HasSource(), area.fSpotType);
    for (const double value : {source.h, source.v, area.fOpacity, area.fFeather}) {
      printer.ProcessValues(AtStoredPrecision(value));
    }
    // The method and version are digested for heals alone; a clone's method does not count here,
    // though operator== compares it.
    if (area.fSpotType != SpotType::kHeal) continue;
    printer.ProcessValues(area.fMethod);
    // Version 0 adds nothing to the digest, so such a spot digests as if it had no version.
    if (area.fMethod == HealMethod::kGaussian && area.fHealVersion != 0) printer.ProcessValues(area.fHealVersion);
  }
  return printer.Result();
}
