/*
 * Reduces range masks to digests, compares them and tells when one has no effect. Digest hashes
 * the mask's own numbers first, then its models in list order, so reordering the models changes
 * the result. Equality compares the raw numbers, whereas digests take them through
 * AtStoredPrecision.
 */
#include "settings/masks/range_mask.h"

#include "settings/digests/stored_precision.h"

namespace {

void AddStored(dng_md5_printer& printer, auto... values) { printer.ProcessValues(AtStoredPrecision(values)...); }

}  // namespace

zv_range_mask_model zv_range_mask_model::Point(float x, float y, float lightness, float a, float b) {
  zv_range_mask_model model{Kind::kPoint, x, y};
  model.fComponents.fill({lightness, a, b, 0});
  return model;
}

void zv_range_mask_model::AddToDigest(dng_md5_printer& printer) const {
  // The components of a point made by Point are all alike, so the first stands for them all.
  if (fKind == Kind::kPoint) return AddStored(printer, fComponents[0].fL, fComponents[0].fA, fComponents[0].fB);
  for (const zv_range_mask_component& c : fComponents) AddStored(printer, c.fL, c.fA, c.fB, c.fRadius);
}

bool zv_range_mask::IsNeutral() const {
  switch (fType) {
    case RangeMaskType::kColor: return fModels.empty();
    // Neutral when the range is empty or covers everything: 0.6 to 0.4 and 0 to 1 are neutral, 0
    // to 0.8 is not.
    case RangeMaskType::kLuminance: return fLumMin >= fLumMax || (fLumMin <= 0 && fLumMax >= 1);
    default: return true;
  }
}

dng_fingerprint zv_range_mask::Digest() const {
  dng_md5_printer printer;
  AddStored(printer, fType, fColorAmount, fLumMin, fLumMax, fLumFeather);
  for (const zv_range_mask_model& model : fModels) model.AddToDigest(printer);
  return printer.Result();
}

bool zv_range_mask::operator==(const zv_range_mask& other) const {
  return fType == other.fType && fColorAmount == other.fColorAmount && fLumMin == other.fLumMin &&
         fLumMax == other.fLumMax && fLumFeather == other.fLumFeather && fModels == other.fModels;
}

bool zv_range_mask_map_info::IsValid() const {
  for (size_t plane = 0; plane < fRGBMin.size(); ++plane) {
    // Negated so that a NaN fails too. Statistics left at their zero defaults are invalid, since 0
    // < 0 is false.
    if (!(fRGBMin[plane] < fRGBMax[plane] && fLabMin[plane] < fLabMax[plane])) return false;
  }
  return true;
}
