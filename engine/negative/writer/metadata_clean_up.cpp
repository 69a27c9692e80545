/*
 * Prepares a picture's metadata for saving to a new file. CleanUpMetadata records the save, moves
 * capture data from XMP to EXIF, reduces everything to the chosen subset, and then rebuilds or
 * clears the IPTC block. The helpers change the caller's metadata in place and dereference its
 * EXIF record without a test, so they depend on the check at the start of CleanUpMetadata.
 * UpdateExifColorSpace is separate and compares ICC profiles.
 */
#include <algorithm>
#include <utility>

#include "foundation/color/color_space.h"
#include "foundation/core/byte_order.h"
#include "foundation/host/host.h"
#include "metadata/records/exif.h"
#include "metadata/xmp/xmp.h"
#include "negative/metadata.h"
#include "negative/writer/image_writer.h"

namespace {

using Property = std::pair<std::string_view, std::string_view>;

constexpr Property kIdentityProperties[] = {
    {kNamespaceXMPRights, "WebStatement"}, {kNamespaceXMPMM, "OriginalDocumentID"}, {kNamespaceXMPMM, "DocumentID"},
    {kNamespaceXMPMM, "InstanceID"},       {kNamespaceXMP, "MetadataDate"},
};

constexpr std::string_view kContactFields[] = {"CiEmailWork", "CiAdrExtadr", "CiAdrCity", "CiAdrRegion",
                                               "CiAdrPcode",  "CiAdrCtry",   "CiTelWork", "CiUrlWork"};

constexpr Property kLocationProperties[] = {
    {kNamespaceMarlette, "City"},         {kNamespaceMarlette, "State"},       {kNamespaceMarlette, "Country"},
    {kNamespaceIPTCCore, "Location"},     {kNamespaceIPTCCore, "CountryCode"}, {kNamespaceIPTCExt, "LocationCreated"},
    {kNamespaceIPTCExt, "LocationShown"},
};

bool IsOneOf(dng_metadata_subset subset, std::initializer_list<dng_metadata_subset> subsets) {
  return std::ranges::find(subsets, subset) != subsets.end();
}

// Clears the flag along with the data, since dng_exif_tag_set consults both before it writes a
// maker note.
void ClearMakerNote(dng_metadata& metadata) {
  metadata.SetMakerNoteSafety(false);
  metadata.SetMakerNote(nullptr);
}

/// Returns the text, which is empty when there was none to copy.
dng_string CopyAltLangProperty(const dng_xmp& saved, dng_xmp& xmp, std::string_view ns, std::string_view name) {
  dng_string text = saved.GetAltLangDefault(ns, name).value_or("");
  if (text.NotEmpty()) xmp.SetAltLangDefault(ns, name, text);
  return text;
}

void CopyStringProperty(const dng_xmp& saved, dng_xmp& xmp, std::string_view ns, std::string_view name) {
  if (const auto text = saved.GetString(ns, name); text && text->NotEmpty()) xmp.SetString(ns, name, *text);
}

void CopyContact(const dng_xmp& saved, dng_xmp& xmp) {
  const dng_string_list creators = saved.GetStringList(kNamespaceDC, "creator");
  if (!creators.IsEmpty()) xmp.SetStringList(kNamespaceDC, "creator", creators);
  CopyStringProperty(saved, xmp, kNamespaceMarlette, "AuthorsPosition");
  for (const std::string_view field : kContactFields) {
    // Contact fields sit inside a structure, so each is addressed by a composed path rather than
    // by a plain name.
    CopyStringProperty(
        saved, xmp, kNamespaceIPTCCore,
        dng_xmp::ComposeStructFieldPath(kNamespaceIPTCCore, "CreatorContactInfo", kNamespaceIPTCCore, field));
  }
  CopyAltLangProperty(saved, xmp, kNamespaceDC, "title");
}

void KeepOnlyRights(dng_metadata& metadata, bool withContact) {
  dng_xmp& xmp = metadata.XMP();
  dng_exif& exif = *metadata.GetExif();
  // Both copies are taken first, because `xmp` and `exif` refer to the live records that are
  // emptied next. What is not copied back below is lost.
  const auto savedXMP = xmp.Clone();
  const dng_exif savedExif = exif;

  xmp.RemoveProperties({});
  exif.Reset();
  // The version decides which tags dng_exif_tag_set may write, so it outlives the reset.
  exif.fExifVersion = savedExif.fExifVersion;
  ClearMakerNote(metadata);

  exif.fCopyright = CopyAltLangProperty(*savedXMP, xmp, kNamespaceDC, "rights");
  CopyAltLangProperty(*savedXMP, xmp, kNamespaceXMPRights, "UsageTerms");
  if (const auto marked = savedXMP->GetBoolean(kNamespaceXMPRights, "Marked")) {
    xmp.SetBoolean(kNamespaceXMPRights, "Marked", *marked);
  }
  for (const auto& [ns, name] : kIdentityProperties) CopyStringProperty(*savedXMP, xmp, ns, name);

  if (!withContact) return;
  exif.fArtist = savedExif.fArtist;
  CopyContact(*savedXMP, xmp);
}

void RemoveDevelopSettings(dng_xmp& xmp) {
  for (const auto ns : {kNamespaceZVS, kNamespaceZVSS, kNamespaceZVX, kNamespacePanorama}) xmp.RemoveProperties(ns);
  xmp.Remove(kNamespaceXMPMM, "History");
}

void RemoveCameraData(dng_metadata& metadata) {
  dng_exif& exif = *metadata.GetExif();
  const dng_exif saved = exif;
  // Takes pointers to members and copies each back from the saved record. A new field of dng_exif
  // is dropped with the camera data unless it is listed here.
  const auto keep = [&](auto... members) { ((exif.*members = saved.*members), ...); };
  exif.Reset();
  keep(&dng_exif::fImageDescription, &dng_exif::fSoftware, &dng_exif::fArtist, &dng_exif::fCopyright,
       &dng_exif::fCopyright2, &dng_exif::fDateTime, &dng_exif::fDateTimeOriginal, &dng_exif::fDateTimeDigitized,
       &dng_exif::fZonesGiven, &dng_exif::fExifVersion, &dng_exif::fImageUniqueID);
  // Location is not camera data. RemoveLocation takes it out when the subset asks for that.
  exif.CopyGPSFrom(saved);

  for (const auto ns : {kNamespaceEXIF, kNamespaceExifEX, kNamespaceAux}) metadata.XMP().RemoveProperties(ns);
  ClearMakerNote(metadata);
}

void RemoveLocation(dng_metadata& metadata) {
  // Copying from a fresh record overwrites the GPS fields with their defaults.
  metadata.GetExif()->CopyGPSFrom(dng_exif());
  for (const auto& [ns, name] : kLocationProperties) metadata.XMP().Remove(ns, name);
  // The maker note is not parsed here, so a position inside it could not be removed separately;
  // the whole note goes.
  ClearMakerNote(metadata);
}

// The rights subsets rebuild the metadata and return; the others remove parts step by step. For
// example, metadata_subset_all_but_camera_and_location passes through all three removals,
// metadata_subset_all_but_raw_settings only the first, and metadata_subset_all none.
void KeepSubset(dng_metadata& metadata, dng_metadata_subset subset) {
  if (IsOneOf(subset, {metadata_subset_copyright, metadata_subset_copyright_and_contact})) {
    return KeepOnlyRights(metadata, subset == metadata_subset_copyright_and_contact);
  }
  // The test names the subsets that keep the settings, so a newly added subset loses them unless
  // it is listed here.
  if (!IsOneOf(subset, {metadata_subset_all, metadata_subset_all_but_location})) RemoveDevelopSettings(metadata.XMP());
  if (IsOneOf(subset, {metadata_subset_all_but_camera, metadata_subset_all_but_camera_and_location})) {
    RemoveCameraData(metadata);
  }
  if (IsOneOf(subset, {metadata_subset_all_but_location, metadata_subset_all_but_camera_and_location,
                       metadata_subset_all_but_raw_settings_and_location})) {
    RemoveLocation(metadata);
  }
}

void MoveCaptureDataToExif(dng_metadata& metadata) {
  dng_exif& exif = *metadata.GetExif();
  // Lens, owner and sensitivity type tags are written only from version 2.30 on, so an older
  // record is raised before it receives such data. The XMP copy is set too, because the sync below
  // updates EXIF from XMP and could otherwise bring the old version back.
  if (!exif.HasVersion0230OrLater()) {
    exif.fExifVersion = FourCC("0230");
    metadata.XMP().Set(kNamespaceEXIF, "ExifVersion", "0230");
  }
  metadata.XMP().SyncExif(
      exif, {.fOriginalExif = metadata.GetOriginalExif(), .fUpdateFromXMP = true, .fRemoveFromXMP = true});
}

/// What the new file's own tags will say, and what was true only of the old file.
void RemoveFileProperties(dng_xmp& xmp, const dng_clean_up_options& options) {
  if (!options.fKeepOrientation) xmp.RemoveOrientation();
  xmp.RemoveImageStructure();
  xmp.RemoveProperties(kNamespaceDNG);
  if (options.fMIMEType != kMIMETypeDNG) xmp.RemoveProperties(kNamespaceZVD);
  for (const auto name : {"LegacyIPTCDigest", "SidecarForExtension", "EmbeddedXMPDigest"}) {
    xmp.Remove(kNamespaceMarlette, name);
  }
}

}  // namespace

void dng_image_writer::CleanUpMetadata(dng_host& host, dng_metadata& metadata, const dng_clean_up_options& options) {
  // Without an EXIF record nothing at all is done, not even to the XMP.
  if (!metadata.GetExif()) return;
  dng_xmp& xmp = metadata.XMP();

  if (!options.fSoftware.empty()) {
    metadata.GetExif()->fSoftware.Set(options.fSoftware);
    xmp.Set(kNamespaceXMP, "CreatorTool", options.fSoftware);
  }
  // Runs before the subset is applied, so a History that the subset excludes is removed
  // afterwards, along with anything noted in it here.
  xmp.DocOpsPrepareForSave(metadata.SourceMIME(), options.fMIMEType, /*newPath=*/true);
  // Must come before KeepSubset. Values that arrive in EXIF from XMP, such as a GPS position, are
  // then filtered with the rest; moved later, they would escape the subset.
  MoveCaptureDataToExif(metadata);
  for (const auto ns :
       {kNamespaceDC, kNamespaceXMP, kNamespaceMarlette, kNamespaceIPTCCore, kNamespaceXMPRights, kNamespaceMediaPro}) {
    xmp.PruneEmptyValues(ns);
  }
  KeepSubset(metadata, options.fSubset);

  // The old IPTC block must not survive the subset. A DNG gets none, and other files get one
  // rebuilt after KeepSubset has run.
  if (options.fMIMEType == kMIMETypeDNG) {
    metadata.ClearIPTC();
  } else {
    metadata.RebuildIPTC(host.Allocator(), /*padForTIFF=*/options.fMIMEType == kMIMETypeTIFF);
  }
  RemoveFileProperties(xmp, options);
}

void dng_image_writer::UpdateExifColorSpace(dng_metadata& metadata, std::span<const uint8_t> iccProfile) {
  // Compares the profiles byte by byte, so an sRGB profile that differs at all from the built-in
  // one counts as uncalibrated, and so does an empty one.
  const bool isSRGB = std::ranges::equal(iccProfile, dng_space_sRGB::Get().ICCProfile());
  if (dng_exif* exif = metadata.GetExif())
    exif->fColorSpace = isSRGB ? kExifColorSpaceSRGB : kExifColorSpaceUncalibrated;
}
