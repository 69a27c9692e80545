// The order and the digests of masks, which look at the same fields.

#include <compare>
#include <tuple>

#include "settings/digests/stored_precision.h"
#include "settings/masks/mask.h"

namespace {

// Each overload lists a shape's fields in one place: CompareFields compares them from the left,
// and the generic AddFields hashes them in the same sequence. Here h decides before v. Reordering
// a tuple changes the order of masks and, except for dabs, their digests.
auto Fields(dng_point_real64 point) { return std::tuple(point.h, point.v); }

auto Fields(const zv_paint_dab& dab) {
  return std::tuple(dab.fCenter.h, dab.fCenter.v, dab.fRadius, dab.fFlow, dab.fCenterWeight, dab.fAutoMask);
}

auto Fields(const zv_mask_ellipse& mask) {
  const zv_ellipse& e = mask.fEllipse;
  return std::tuple(e.fCenter.h, e.fCenter.v, e.fRadius.h, e.fRadius.v, e.fAlpha, mask.fCenterValue,
                    mask.fPerimeterValue);
}

auto Fields(const zv_mask_gradient& mask) { return std::tuple_cat(Fields(mask.fZeroPoint), Fields(mask.fFullPoint)); }

/// Without the version.
auto Fields(const zv_mask_circular_gradient& mask) {
  // Compare and WriteDigest each handle the version themselves, after these fields.
  const zv_crop_params& r = mask.Rect();
  return std::tuple(r.fTop, r.fLeft, r.fBottom, r.fRight, r.fAngle, mask.fMidpoint, mask.fRoundness, mask.fFeather,
                    uint32_t{mask.fFlipped});
}

// An unordered result, as a NaN gives, is neither less nor equal and so counts as 1: unequal.
int Sign(std::partial_ordering order) { return order < 0 ? -1 : order == 0 ? 0 : 1; }

template <class T>
int CompareFields(const T& a, const T& b) {
  return Sign(Fields(a) <=> Fields(b));
}

/// The shorter comes first.
template <class T>
int CompareLists(const std::vector<T>& a, const std::vector<T>& b) {
  // Two points against three give -1 whatever the coordinates. The loop runs only for equal sizes,
  // which keeps b[i] in range, and it stops at the first difference.
  int order = Sign(a.size() <=> b.size());
  for (size_t i = 0; order == 0 && i < a.size(); ++i) order = CompareFields(a[i], b[i]);
  return order;
}

/// An empty handle comes first.
int CompareHandles(const zv_mask_ref& a, const zv_mask_ref& b) {
  // Handles that share a mask, or are both empty, are settled without looking at fields. After
  // this at most one is empty, which the next line relies on.
  if (a.Get() == b.Get()) return 0;
  return a && b ? CompareMasks(*a, *b) : a ? 1 : -1;
}

// The digest takes values through AtStoredPrecision while the order compares them raw, so neither
// test can stand in for the other.
void AddFields(dng_md5_printer& printer, const auto& item) {
  std::apply([&](auto... values) { printer.ProcessValues(AtStoredPrecision(values)...); }, Fields(item));
}

// Chosen over the generic overload for dabs, because flow is first converted by FlowFromInternal
// and two values are passed with their own unit. A new dab field has to be added both here and in
// Fields.
void AddFields(dng_md5_printer& printer, const zv_paint_dab& dab) {
  constexpr double kBrushUnits = 1e4;
  AddFields(printer, dab.fCenter);
  printer.ProcessValues(AtStoredPrecision(dab.fRadius), AtStoredPrecision(FlowFromInternal(dab.fFlow), kBrushUnits),
                        AtStoredPrecision(dab.fCenterWeight, kBrushUnits), dab.fAutoMask);
}

}  // namespace

int CompareMasks(const zv_mask& a, const zv_mask& b) {
  // The kind decides first, so Compare is reached only for masks of the same kind. The
  // static_casts in the Compare overrides depend on this; calling one directly with another kind
  // would be undefined behaviour.
  const int order = Sign(std::tuple(a.Kind(), a.fMaskValue) <=> std::tuple(b.Kind(), b.fMaskValue));
  return order != 0 ? order : a.Compare(b);
}

int zv_mask_polygon::Compare(const zv_mask& other) const {
  return CompareLists(fPoints, static_cast<const zv_mask_polygon&>(other).fPoints);
}

int zv_mask_ellipse::Compare(const zv_mask& other) const {
  return CompareFields(*this, static_cast<const zv_mask_ellipse&>(other));
}

int zv_mask_paint::Compare(const zv_mask& other) const {
  return CompareLists(fDabs, static_cast<const zv_mask_paint&>(other).fDabs);
}

int zv_mask_gradient::Compare(const zv_mask& other) const {
  return CompareFields(*this, static_cast<const zv_mask_gradient&>(other));
}

int zv_mask_circular_gradient::Compare(const zv_mask& other) const {
  const auto& that = static_cast<const zv_mask_circular_gradient&>(other);
  const int order = CompareFields(*this, that);
  return order != 0 ? order : Sign(fVersion <=> that.fVersion);
}

// Nested clips recurse through CompareHandles and CompareMasks. The clip matters only when the
// masks are equal.
int zv_mask_clip::Compare(const zv_mask& other) const {
  const auto& that = static_cast<const zv_mask_clip&>(other);
  const int order = CompareHandles(fMask, that.fMask);
  return order != 0 ? order : CompareHandles(fClip, that.fClip);
}

// Covers neither the kind nor fMaskValue. A polygon of two points and a gradient between the same
// points hand over the same four numbers, which is why AddToDigest writes the kind and the value
// too.
dng_fingerprint zv_mask::Fingerprint() const {
  dng_md5_printer printer;
  WriteDigest(printer);
  return printer.Result();
}

void zv_mask_polygon::WriteDigest(dng_md5_printer& printer) const {
  for (const dng_point_real64& point : fPoints) AddFields(printer, point);
}

void zv_mask_ellipse::WriteDigest(dng_md5_printer& printer) const { AddFields(printer, *this); }

void zv_mask_paint::WriteDigest(dng_md5_printer& printer) const {
  for (const zv_paint_dab& dab : fDabs) AddFields(printer, dab);
  printer.ProcessValues(fFeathered);
}

void zv_mask_gradient::WriteDigest(dng_md5_printer& printer) const { AddFields(printer, *this); }

void zv_mask_circular_gradient::WriteDigest(dng_md5_printer& printer) const {
  AddFields(printer, *this);
  // Versions up to 1 add nothing, so they share a digest although Compare tells them apart.
  if (fVersion > 1) printer.ProcessValues(fVersion);
}

void zv_mask_clip::WriteDigest(dng_md5_printer& printer) const {
  fMask.AddToDigest(printer);
  fClip.AddToDigest(printer);
}

zv_mask_ref::zv_mask_ref(std::shared_ptr<const zv_mask> mask) : fMask(std::move(mask)) {
  // Computed once, here. The mask must already be complete, since a later change would leave this
  // fingerprint out of date.
  if (fMask) fFingerprint = fMask->Fingerprint();
}

void zv_mask_ref::AddToDigest(dng_md5_printer& printer) const {
  // An empty handle still writes its default fingerprint, so a clip's two handles keep their
  // places in the digest.
  printer.Process(fFingerprint);
  if (fMask) printer.ProcessValues(fMask->Kind(), fMask->fMaskValue);
}

bool zv_mask_ref::operator==(const zv_mask_ref& other) const { return CompareHandles(*this, other) == 0; }
