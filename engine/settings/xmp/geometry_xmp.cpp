/*
 * Translates the crop, the lens profile and the perspective correction between their parameter
 * structures and flat XMP keys. Each reader collects the required values first and returns nothing
 * if one is missing, while optional values only overwrite the defaults. The writers also clear
 * certain keys that no longer apply, because a later read would take them for current. Points are
 * stored with x before y but built in memory with the vertical coordinate first, so the order is
 * swapped on the way in and out.
 */
#include "settings/xmp/geometry_xmp.h"

#include <algorithm>

#include "foundation/text/numbers.h"
#include "settings/xmp/params_reader.h"
#include "settings/xmp/params_writer.h"

namespace {

// Reading, clearing and writing all loop over this one table, so a key changed here changes for
// all three.
constexpr std::pair<const char*, double zv_crop_params::*> kCropEdges[] = {{"CropTop", &zv_crop_params::fTop},
                                                                           {"CropLeft", &zv_crop_params::fLeft},
                                                                           {"CropBottom", &zv_crop_params::fBottom},
                                                                           {"CropRight", &zv_crop_params::fRight}};

/// The highest of the stored units: the size is only a ratio.
constexpr uint32_t kCropUnitRatio = 3;

using Selection = zv_lens_profile_selection;

constexpr std::pair<const char*, int32_t Selection::*> kLensScales[] = {
    {"LensProfileDistortionScale", &Selection::fDistortionScale},
    {"LensProfileChromaticAberrationScale", &Selection::fChromaticAberrationScale},
    {"LensProfileVignettingScale", &Selection::fVignettingScale}};

constexpr int kTrulineDecimals = 9;

// Joins key and index with an underscore: "TrulineTransform" and 2 give "TrulineTransform_2".
// Indexes start at 0.
std::string NumberedKey(const char* key, size_t index) {
  return key + ("_" + FormatInteger(static_cast<int64_t>(index)));
}

Selection ReadLensSelection(const zv_params_reader& reader) {
  Selection selection;
  AssignIfPresent(selection.fID.fName, reader.GetString("LensProfileName"));
  // The name decides whether there is a profile at all; without it the file name, digest and
  // scales are not even looked at.
  if (selection.fID.fName.IsEmpty()) return selection;
  AssignIfPresent(selection.fID.fFileName, reader.GetString("LensProfileFilename"));
  AssignIfPresent(selection.fID.fDigest, reader.GetFingerprint("LensProfileDigest"));
  for (const auto& [key, member] : kLensScales) {
    // A scale that is missing or not valid leaves the default of a new selection in place.
    if (const auto scale = reader.Get_int32(key); scale && Selection::IsValidScale(*scale)) selection.*member = *scale;
  }
  return selection;
}

void WriteLensSelection(const Selection& selection, const zv_params_writer& writer) {
  const bool named = selection.fID.fName.NotEmpty();
  zv_lens_profile_id id;
  // For an unnamed selection id stays as constructed, so the calls below serve both cases and do
  // not leave the name of an earlier profile behind.
  if (named) selection.ResolvedID(id);
  writer.SetStringOrRemove("LensProfileName", id.fName);
  writer.SetStringOrRemove("LensProfileFilename", id.fFileName);
  writer.SetFingerprint("LensProfileDigest", id.fDigest);
  // Without a profile the scales are not read back, so their keys are left as they are.
  if (!named) return;
  for (const auto& [key, member] : kLensScales) {
    const int32_t scale = selection.*member;
    // Removing the key of an invalid scale makes the next read fall back to the default instead of
    // an older stored value.
    Selection::IsValidScale(scale) ? writer.Set_int32(key, scale) : writer.Remove(key);
  }
}

/// Empty unless the text is a matrix that can be rendered with.
dng_matrix ParseTransform(std::string_view text) {
  double m[9];
  // All nine numbers are needed, row by row. A shorter text gives an empty matrix, the same result
  // as a matrix that fails the test below.
  if (ScanReals(text, m, ",") < std::size(m)) return {};
  const dng_matrix matrix = dng_matrix_3by3(m[0], m[1], m[2], m[3], m[4], m[5], m[6], m[7], m[8]);
  return zv_truline_params::IsUsableTransform(matrix) ? matrix : dng_matrix();
}

std::string FormatTransform(const dng_matrix& m) {
  // The empty text makes the caller remove the key, so a slot without a matrix reads back as one
  // without a matrix.
  if (m.Rows() != 3 || m.Cols() != 3) return {};
  return JoinReals({m[0][0], m[0][1], m[0][2], m[1][0], m[1][1], m[1][2], m[2][0], m[2][1], m[2][2]}, ",",
                   kTrulineDecimals);
}

}  // namespace

std::optional<zv_lens_profile_selection> ReadLensProfileSelection(const zv_params_reader& reader) {
  Selection selection = ReadLensSelection(reader);
  if (selection.fID.fName.IsEmpty()) return std::nullopt;
  return selection;
}

std::optional<zv_crop_params> ReadCrop(const zv_params_reader& reader) {
  zv_crop_params crop;
  for (const auto& [key, edge] : kCropEdges) {
    const std::optional<double> value = reader.Get_real64(key);
    // One missing edge voids the whole crop, since the others have no meaning without it.
    if (!value) return std::nullopt;
    crop.*edge = *value;
  }
  AssignIfPresent(crop.fAngle, reader.Get_real64("CropAngle"));
  // Width and height count only beside a unit from 0 to 3. The unit itself is not kept, because
  // only the ratio of the two is used.
  if (const auto unit = reader.Get_uint32("CropUnit"); unit && *unit <= kCropUnitRatio) {
    AssignIfPresent(crop.fWidth, reader.GetRealInRange("CropWidth", 0, zv_params_reader::kLargestReal));
    AssignIfPresent(crop.fHeight, reader.GetRealInRange("CropHeight", 0, zv_params_reader::kLargestReal));
  }
  if (const auto flag = reader.Get_uint32("CropConstrainToWarp"); flag && *flag <= 1)
    crop.fConstrainToWarp = *flag == 1;
  // The edges and angle are judged together once everything is read; a crop that fails is dropped
  // whole, not repaired.
  return crop.IsValid() ? std::optional(crop) : std::nullopt;
}

void WriteCrop(const zv_crop_params& crop, const zv_params_writer& writer) {
  // Every crop key goes first. An invalid crop then leaves none behind, and a valid one without a
  // size does not inherit the old width, height and unit.
  for (const auto& [key, edge] : kCropEdges) writer.Remove(key);
  for (const char* key : {"CropAngle", "CropConstrainToWarp", "CropWidth", "CropHeight", "CropUnit"})
    writer.Remove(key);
  if (!crop.IsValid()) return;

  for (const auto& [key, edge] : kCropEdges) writer.Set_real64(key, crop.*edge);
  writer.Set_real64("CropAngle", crop.fAngle);
  writer.Set_uint32("CropConstrainToWarp", crop.fConstrainToWarp);
  // The size is stored only when both sides are positive, and with its unit, without which
  // ReadCrop would ignore it.
  if (crop.fWidth > 0 && crop.fHeight > 0) {
    writer.Set_real64("CropWidth", crop.fWidth, {.fPlaces = 3});
    writer.Set_real64("CropHeight", crop.fHeight, {.fPlaces = 3});
    writer.Set_uint32("CropUnit", kCropUnitRatio);
  }
}

std::optional<zv_lens_profile_setup> ReadLensProfileSetup(const zv_params_reader& reader) {
  const auto mode = LensProfileModeFromName(reader.GetString("LensProfileSetup").value_or(dng_string()));
  if (!mode) return std::nullopt;
  zv_lens_profile_setup setup = {*mode, ReadLensSelection(reader), {}};
  // Only one selection is stored. In custom mode it becomes the custom selection and also stays as
  // the automatic one; in other modes the custom selection is left empty.
  if (mode == LensProfileMode::kCustom) setup.fCustomSelection = setup.fAutoSelection;
  return setup;
}

void WriteLensProfileSetup(const zv_lens_profile_setup& setup, const zv_params_writer& writer) {
  const char* mode = LensProfileModeName(setup.fMode);
  // A mode that has no name removes just the mode key. That is enough for ReadLensProfileSetup to
  // return nothing, and the other profile keys are not touched.
  if (!mode) return writer.Remove("LensProfileSetup");
  writer.SetString("LensProfileSetup", mode);
  WriteLensSelection(setup.ActiveSelection(), writer);
}

std::optional<zv_truline_params> ReadTruline(const zv_params_reader& reader) {
  constexpr uint32_t kMostTransforms = 16;
  // Only the presence of the version is tested; its value is not carried into the result.
  if (!reader.Get_uint32("TrulineVersion")) return std::nullopt;
  const auto centerMode = reader.Get_uint32("TrulineCenterMode");
  const auto centerX = reader.Get_real64("TrulineCenterNormX");
  const auto centerY = reader.Get_real64("TrulineCenterNormY");
  const auto focalMode = reader.Get_uint32("TrulineFocalMode");
  const auto focalLength = reader.Get_real64("TrulineFocalLength35mm");
  const auto preview = reader.GetBoolean("TrulinePreview");
  const auto count = reader.Get_uint32("TrulineTransformCount");
  // These seven values are required together. The digests and the matrices read further down may
  // be missing.
  if (!centerMode || !centerX || !centerY || !focalMode || !focalLength || !preview || !count) return std::nullopt;

  zv_truline_params truline;
  truline.fCenterMode = TrulineSource{*centerMode};
  truline.fCenter = {*centerY, *centerX};
  truline.fFocalMode = TrulineSource{*focalMode};
  truline.fFocalLength = *focalLength;
  truline.fPreview = *preview;
  AssignIfPresent(truline.fDependentDigest, reader.GetFingerprint("TrulineDependentDigest"));
  AssignIfPresent(truline.fGuidedDependentDigest, reader.GetFingerprint("TrulineGuidedDependentDigest"));

  // There is at least one slot per mode and at most 16, whatever the file claims. A count of 1
  // still gives kTrulineModeCount slots, the unread ones empty, and a count of 500 gives 16. The
  // loop below applies the same upper limit, so it stays inside the vector.
  truline.fTransforms.resize(std::clamp<uint32_t>(*count, kTrulineModeCount, kMostTransforms));
  for (uint32_t mode = 0; mode < std::min(*count, kMostTransforms); ++mode) {
    if (const auto text = reader.GetString(NumberedKey("TrulineTransform", mode))) {
      // The slot number is the mode, so a missing or unusable matrix leaves its slot empty and
      // does not move the later ones up.
      truline.fTransforms[mode] = ParseTransform(*text);
    }
  }
  return truline;
}

void WriteTruline(const zv_truline_params& truline, const zv_params_writer& writer) {
  constexpr dng_xmp_real_format kFormat = {.fPlaces = kTrulineDecimals};
  writer.Set_uint32("TrulineVersion", truline.fVersion);
  writer.Set_uint32("TrulineCenterMode", static_cast<uint32_t>(truline.fCenterMode));
  writer.Set_real64("TrulineCenterNormX", truline.fCenter.h, kFormat);
  writer.Set_real64("TrulineCenterNormY", truline.fCenter.v, kFormat);
  writer.Set_uint32("TrulineFocalMode", static_cast<uint32_t>(truline.fFocalMode));
  writer.Set_real64("TrulineFocalLength35mm", truline.fFocalLength, kFormat);
  writer.SetBoolean("TrulinePreview", truline.fPreview);
  writer.SetFingerprint("TrulineDependentDigest", truline.fDependentDigest);
  writer.SetFingerprint("TrulineGuidedDependentDigest", truline.fGuidedDependentDigest);

  // Reading may have kept up to 16 transforms, but only those of the known modes are written back.
  const auto count = static_cast<uint32_t>(std::min<size_t>(truline.fTransforms.size(), kTrulineModeCount));
  writer.Set_uint32("TrulineTransformCount", count);
  for (uint32_t mode = 0; mode < count; ++mode) {
    // An empty slot loses its key yet is still included in the count, which keeps the numbering
    // equal to the modes.
    writer.SetStringOrRemove(NumberedKey("TrulineTransform", mode), FormatTransform(truline.fTransforms[mode]));
  }
}

std::optional<zv_truline_four_segments> ReadTrulineSegments(const zv_params_reader& reader) {
  constexpr uint32_t kMostSegments = 4;
  const std::optional<uint32_t> count = reader.Get_uint32("TrulineFourSegmentsCount");
  if (!count) return std::nullopt;

  zv_truline_four_segments segments;
  for (uint32_t index = 0; index < std::min(*count, kMostSegments); ++index) {
    const auto text = reader.GetString(NumberedKey("TrulineFourSegments", index));
    double ends[4];
    // A single segment that is missing or has fewer than four numbers voids the whole set.
    if (!text || ScanReals(*text, ends, ",") < std::size(ends)) return std::nullopt;
    // The text "0.1,0.2,0.8,0.9" holds x and y of the start, then of the end, so the start becomes
    // vertical 0.2 and horizontal 0.1.
    segments.push_back({{ends[1], ends[0]}, {ends[3], ends[2]}});
  }
  return segments;
}

void WriteTrulineSegments(const zv_truline_four_segments& segments, const zv_params_writer& writer) {
  writer.Set_uint32("TrulineFourSegmentsCount", static_cast<uint32_t>(segments.size()));
  // The numbering starts at 0, unlike that of XMP array items, because these are separate keys
  // that ReadTrulineSegments looks up by name.
  for (size_t index = 0; const auto& [start, end] : segments) {
    writer.SetString(NumberedKey("TrulineFourSegments", index++),
                     JoinReals({start.h, start.v, end.h, end.v}, ",", kTrulineDecimals));
  }
}
