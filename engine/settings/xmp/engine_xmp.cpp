/*
 * Corrects two known mistakes while distances and lens names are synced between XMP and EXIF, and
 * moves settings files, star ratings and labels in and out of XMP. The host hands out a zv_xmp
 * where a dng_xmp is asked for, so the overrides run first and pass on to the base sync in the
 * ordinary case.
 */
#include "settings/xmp/engine_xmp.h"

#include <algorithm>

#include "foundation/core/errors.h"
#include "foundation/host/engine_host.h"
#include "foundation/streams/stream.h"
#include "metadata/records/exif.h"

namespace {

constexpr double kRejected = -1;
constexpr double kMostStars = 5;

bool IsLeicaS(const dng_exif& exif) {
  constexpr const char* kModels[] = {"Leica S2", "Leica S3", "LEICA S (Typ 006)", "LEICA S (Typ 007)"};
  return exif.fMake.Matches("Leica Camera AG") &&
         std::ranges::any_of(kModels, [&](const char* model) { return exif.fModel.Matches(model); });
}

}  // namespace

std::unique_ptr<dng_xmp> zv_host::Make_dng_xmp() { return std::make_unique<zv_xmp>(Allocator()); }

void zv_xmp::SyncApproxFocusDistance(dng_exif& exif, dng_sync_options options) {
  // For these cameras "unknown" was once stored as infinity.
  const std::optional<dng_urational> distance = Get_urational(kNamespaceAux, "ApproximateFocusDistance");
  if (IsLeicaS(exif) && distance && distance->As_real64() == UINT32_MAX) {
    // Has to go before the base sync runs, which would otherwise still find the false distance in
    // the XMP.
    Remove(kNamespaceAux, "ApproximateFocusDistance");
  }
  dng_xmp::SyncApproxFocusDistance(exif, options);
}

void zv_xmp::SyncLensName(dng_exif& exif) {
  // That lens reports no distance, so one that does was taken for it by mistake.
  const bool misnamed = GetString(kNamespaceAux, "Lens").value_or(dng_string()).Matches("Zeiss Milvus 1.4/50 ZE") &&
                        exif.fFocalLength.As_real64() == 50 && exif.fApproxFocusDistance.As_real64() > 0;
  if (!misnamed) return dng_xmp::SyncLensName(exif);
  exif.fLensName = "50mm";
  // The base sync is skipped on this path, so both stored names are set here from the corrected
  // EXIF name.
  SyncString(kNamespaceAux, "Lens", exif.fLensName, kSyncSourceWins);
  SyncString(kNamespaceExifEX, "LensModel", exif.fLensName, kSyncSourceWins);
}

void ReadXMPFromFile(const zv_file& file, dng_xmp& xmp) {
  const auto stream = file.Open();
  // The length is checked before the stream is turned into a memory block, so the limit holds
  // before that memory is taken.
  RequireFormat(stream->Length() > 0 && stream->Length() <= kLargestXMPFile);
  dng_host host;
  xmp.Parse(host, stream->AsMemoryBlock()->Span());
}

std::optional<double> ReadRatingFromXMP(const dng_xmp& xmp) {
  const std::optional<double> rating = xmp.GetReal64(kNamespaceXMP, "Rating");
  if (!rating) return std::nullopt;
  // The cut lies halfway between rejected and no stars: -0.7 gives -1, -0.3 gives 0 and 7 gives 5.
  return *rating <= kRejected / 2 ? kRejected : std::clamp(*rating, 0.0, kMostStars);
}

void WriteRatingToXMP(dng_xmp& xmp, std::optional<double> rating) {
  // An empty optional compares less than any number, so it fails the first test and removes the
  // rating, just as -2 or 6 does.
  if (!(rating >= kRejected && rating <= kMostStars)) return xmp.Remove(kNamespaceXMP, "Rating");
  xmp.Set_real64(kNamespaceXMP, "Rating", *rating);
}

dng_string ReadLabelFromXMP(const dng_xmp& xmp) { return xmp.GetString(kNamespaceXMP, "Label").value_or(dng_string()); }
