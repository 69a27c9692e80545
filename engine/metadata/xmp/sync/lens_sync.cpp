/*
 * Syncs the description of the lens between the EXIF record and the XMP, trying a second property
 * for some values when the first gives nothing. SyncLens handles the lens data before the name,
 * because SyncLensName ends by building a name from that data when no usable one was found. Groups
 * of four rationals travel as one text, which SyncRationals formats, passes to SyncString and
 * parses back if the XMP supplied it.
 */
#include "metadata/records/exif.h"
#include "metadata/xmp/number_text.h"
#include "metadata/xmp/sync/exif_sync.h"

namespace {

template <class Int>
using FourRationals = std::array<dng_rational<Int>, 4>;

/// Changes `values` only when the text holds all four.
template <class Int>
void ReadRationals(std::string_view text, FourRationals<Int>& values) {
  FourRationals<Int> read;
  for (auto& value : read) {
    const auto scanned = ScanRational<Int>(text);
    if (!scanned) return;
    value = *scanned;
  }
  values = read;
}

/// The XMP holds them in one text, separated by spaces. Returns whether either side had such a text.
template <class Int>
bool SyncRationals(dng_xmp& xmp, std::string_view name, FourRationals<Int>& values, bool isPresent,
                   dng_sync_options options) {
  // Stays empty when the values are absent, which SyncString takes as a missing source.
  dng_string text;
  for (const auto& value : values) {
    if (isPresent) text.Append((text.IsEmpty() ? "" : " ") + FormatRational(value));
  }
  if (xmp.SyncString(kNamespaceAux, name, text, options)) ReadRationals(text, values);
  return text.NotEmpty();
}

void SyncLensInfo(dng_xmp& xmp, FourRationals<uint32_t>& info, dng_sync_options options) {
  // Any LensInfo text ends the search, even one that ReadRationals could not use, since the result
  // only tells that a text was there.
  if (SyncRationals(xmp, "LensInfo", info, info[0].IsValid(), options)) return;
  dng_string_list items;
  xmp.SyncStringList(kNamespaceExifEX, "LensSpecification", items, dng_xmp_array::kSequence, options);
  // Joining exactly four items with spaces gives the same form as LensInfo, so one parser serves
  // both.
  if (items.Count() != info.size()) return;
  std::string text;
  for (const dng_string& item : items) text += item.Str() + ' ';
  ReadRationals(text, info);
}

std::string FormatRange(const dng_urational& from, const dng_urational& to, bool mayVary) {
  const std::string first = FormatFixed(from.As_real64(), 1);
  return mayVary && from.As_real64() != to.As_real64() ? first + '-' + FormatFixed(to.As_real64(), 1) : first;
}

}  // namespace

void SyncLens(dng_xmp& xmp, dng_exif& exif, dng_sync_options capture, dng_sync_options drop) {
  SyncLensInfo(xmp, exif.fLensInfo, capture);
  xmp.SyncLensName(exif);
  xmp.SyncString(kNamespaceAux, "LensID", exif.fLensID, capture);
  // False also comes back when the record's own make was kept; that make then goes through the
  // second namespace too.
  if (!xmp.SyncString(kNamespaceEXIF, "LensMake", exif.fLensMake, capture | drop)) {
    xmp.SyncString(kNamespaceExifEX, "LensMake", exif.fLensMake, capture | drop);
  }
  xmp.SyncString(kNamespaceAux, "LensSerialNumber", exif.fLensSerialNumber, capture);
}

void SyncLensDistortInfo(dng_xmp& xmp, dng_exif& exif, dng_sync_options capture) {
  SyncRationals(xmp, "LensDistortInfo", exif.fLensDistortInfo, exif.HasLensDistortInfo(), capture);
}

void dng_xmp::SyncApproxFocusDistance(dng_exif& exif, dng_sync_options options) {
  Sync_urational(kNamespaceAux, "ApproximateFocusDistance", exif.fApproxFocusDistance, options);
}

void dng_xmp::SyncLensName(dng_exif& exif) {
  // The XMP wins here whatever options SyncLens was given.
  if (!SyncString(kNamespaceAux, "Lens", exif.fLensName, kSyncXMPWins)) {
    SyncString(kNamespaceExifEX, "LensModel", exif.fLensName, kSyncXMPWins);
  }
  GenerateDefaultLensName(exif);
}

void dng_xmp::GenerateDefaultLensName(dng_exif& exif) {
  const auto& [shortest, longest, stopAtShortest, stopAtLongest] = exif.fLensInfo;
  // A name ending in "f/0.0" counts as missing and is replaced.
  const bool hasName = exif.fLensName.NotEmpty() && !exif.fLensName.EndsWith("f/0.0");
  if (hasName || !shortest.IsValid()) return;

  std::string name = FormatRange(shortest, longest, true) + " mm";
  if (stopAtShortest.IsValid()) {
    // The second f-number appears only when the focal length varies: 50 to 50 mm with stops 1.4
    // and 2 names just the 1.4.
    name += " f/" + FormatRange(stopAtShortest, stopAtLongest, shortest.As_real64() != longest.As_real64());
  }
  exif.fLensName.Set(name);
  SetString(kNamespaceAux, "Lens", exif.fLensName);
}
