/*
 * Reduces a picture to the key by which its lens profile is looked up, either from a negative or
 * from stored settings. Both ways fill the fields first and compute the digest last, since the
 * caches pick their bucket by its hash. A field changed later calls for another ComputeDigest.
 */
#include "geometry/lens/match_key.h"

#include "foundation/streams/md5_stream.h"
#include "geometry/lens/sensor_geometry.h"
#include "metadata/records/exif.h"
#include "negative/engine_negative.h"
#include "settings/xmp/params_reader.h"

namespace {

std::vector<dng_string> NonEmpty(const dng_string_list& list) {
  std::vector<dng_string> items;
  for (const dng_string& item : list) {
    if (item.NotEmpty()) items.push_back(item);
  }
  return items;
}

}  // namespace

zv_lens_profile_match_key::zv_lens_profile_match_key(const zv_negative& negative) {
  const dng_exif& exif = negative.ExifRecord();
  fExifMake = exif.fMake;
  fExifModel = exif.fModel;
  fCameraModelName = negative.ModelName();
  if (exif.fLensID.NotEmpty()) fLens.fLensID = exif.fLensID;
  // "N/A" counts as no name, so that it cannot match another lens that has none.
  if (exif.fLensName.NotEmpty() && !exif.fLensName.Matches("N/A")) fLens.fLensName = exif.fLensName;
  // Lens info whose denominators are all 0 holds no usable number and is left out.
  if (std::any_of(exif.fLensInfo.begin(), exif.fLensInfo.end(), [](const dng_urational& v) { return v.d != 0; })) {
    fLens.fLensInfo = exif.fLensInfo;
  }
  fIsRaw = negative.IsRawOrHEIF() && negative.IsSceneReferred();
  const auto geometry = MakeSensorGeometryForNegative(negative);
  fSensorFormatFactor = geometry ? geometry->fCropFactor : 0;
  ComputeDigest();
}

// The make, the EXIF model, the alternate lens names and the crop factor stay out. The order of
// the writes is part of the result.
void zv_lens_profile_match_key::ComputeDigest() {
  dng_md5_printer_stream stream;
  stream.PutText(fCameraModelName.View());
  for (const dng_urational& value : fLens.fLensInfo) stream.Put_real64(value.As_real64());
  stream.PutText(fLens.fLensID.View());
  stream.PutText(fLens.fLensName.View());
  stream.Put_uint8(fIsRaw ? 1 : 0);
  fDigest = stream.Result();
  fHash = fDigest.Collapse32();
}

// A raw picture needs only its camera model name; any other needs the EXIF make and model too.
bool zv_lens_profile_match_key::IsValid() const {
  return fCameraModelName.NotEmpty() && (fIsRaw || (fExifMake.NotEmpty() && fExifModel.NotEmpty()));
}

bool zv_lens_profile_match_key::Read(const zv_params_reader& reader) {
  try {
    // Filled apart from this key, so that an invalid or failing read leaves the old one whole.
    zv_lens_profile_match_key key;
    const auto text = [&](const char* name, dng_string& target) {
      if (auto value = reader.GetString(name)) target = *value;
    };
    text("LensProfileMatchKeyCameraModelName", key.fCameraModelName);
    text("LensProfileMatchKeyExifMake", key.fExifMake);
    text("LensProfileMatchKeyExifModel", key.fExifModel);
    text("LensProfileMatchKeyLensID", key.fLens.fLensID);
    text("LensProfileMatchKeyLensName", key.fLens.fLensName);
    if (auto info = reader.GetString("LensProfileMatchKeyLensInfo")) key.fLens.ParseLensInfo(info->View());
    key.fLens.fAlternateLensIDs = NonEmpty(reader.GetStringList("LensProfileMatchKeyAltLensID"));
    key.fLens.fAlternateLensNames = NonEmpty(reader.GetStringList("LensProfileMatchKeyAltLensName"));
    // A missing entry counts as raw, the same default as the field's.
    key.fIsRaw = reader.GetBoolean("LensProfileMatchKeyIsRaw").value_or(true);
    key.fSensorFormatFactor = reader.Get_real64("LensProfileMatchKeySensorFormatFactor").value_or(0);
    if (!key.IsValid()) return false;
    key.ComputeDigest();
    *this = key;
    return true;
  } catch (const dng_exception&) {
    return false;
  }
}

// The hash rejects most unequal keys before any string is compared. The make and the EXIF model
// need their own tests, as the hash does not cover them.
bool zv_lens_profile_match_key::operator==(const zv_lens_profile_match_key& other) const {
  return fHash == other.fHash && fExifMake == other.fExifMake && fExifModel == other.fExifModel &&
         fCameraModelName == other.fCameraModelName && fLens.Matches(other.fLens) && fIsRaw == other.fIsRaw;
}
