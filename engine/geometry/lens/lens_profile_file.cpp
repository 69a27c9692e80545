/*
 * Turns lens profiles into XMP and back, and derives the digest that identifies a profile. Each
 * node of a profile is one item of the CameraProfiles array; the writer repeats the description in
 * each item, while the reader takes it from the first. zv_lens_profile::Read parses the whole
 * document and keeps its bytes, which Identity later hashes; a profile without such bytes is
 * serialized first. ReadLensProfileHeader is a shortcut that searches the start of a file as plain
 * text, without the XMP parser. Reader, writer and scan share field names, so a change to one must
 * be matched in the others.
 */
#include "geometry/lens/lens_profile_file.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "foundation/core/errors.h"
#include "foundation/host/host.h"
#include "foundation/platform/file_system.h"
#include "foundation/streams/stream.h"
#include "foundation/text/numbers.h"
#include "metadata/xmp/xmp.h"

namespace {

constexpr std::string_view kProfiles = "CameraProfiles";
// ReadNode caps the focus distance here, and also uses this value when the field is missing or not
// positive.
constexpr double kFarthestFocus = 10000;
// ReadLensProfileHeader looks at no more than this; a profile whose version mark lies beyond it is
// not recognized by the scan.
constexpr size_t kHeaderBytes = 4096;

// Indexed by plane number in both ReadLateralCA and WriteLensProfile, so the order here fixes
// which plane a struct belongs to.
constexpr std::string_view kChromaticModels[] = {"ChromaticRedGreenModel", "ChromaticGreenModel",
                                                 "ChromaticBlueGreenModel"};

/// The fields of one struct of the document: every path starts in the profile namespace, and every field is in the
/// camera-profile namespace.
class Fields {
 public:
  Fields(const dng_xmp& xmp, std::string path) : fXMP(xmp), fPath(std::move(path)) {}

  Fields Struct(std::string_view key) const { return {fXMP, Path(key)}; }
  bool Exists(std::string_view key) const { return fXMP.Exists(kNamespaceMarlette, Path(key)); }
  std::optional<dng_string> Text(std::string_view key) const { return fXMP.GetString(kNamespaceMarlette, Path(key)); }
  std::optional<double> Real(std::string_view key) const { return fXMP.GetReal64(kNamespaceMarlette, Path(key)); }
  std::optional<int32_t> Integer(std::string_view key) const { return fXMP.Get_int32(kNamespaceMarlette, Path(key)); }
  std::optional<bool> Boolean(std::string_view key) const { return fXMP.GetBoolean(kNamespaceMarlette, Path(key)); }
  dng_string_list List(std::string_view key) const { return fXMP.GetStringList(kNamespaceMarlette, Path(key)); }

  std::string Path(std::string_view key) const { return fPath + "/stCamera:" + std::string(key); }

 private:
  // Held by reference, also in the readers that Struct returns, so the document must outlive them.
  const dng_xmp& fXMP;
  std::string fPath;
};

// The writing side of Fields, with the same paths. Text and List write nothing for an empty value;
// numbers and flags are written whatever they are, so leaving out a default is up to the caller.
class FieldWriter {
 public:
  FieldWriter(dng_xmp& xmp, std::string path) : fXMP(xmp), fPath(std::move(path)) {}

  FieldWriter Struct(std::string_view key) const { return {fXMP, Path(key)}; }
  void Text(std::string_view key, const dng_string& text) const {
    if (text.NotEmpty()) fXMP.SetString(kNamespaceMarlette, Path(key), text);
  }
  void Real(std::string_view key, double value) const { fXMP.Set_real64(kNamespaceMarlette, Path(key), value); }
  void Integer(std::string_view key, int32_t value) const { fXMP.Set_int32(kNamespaceMarlette, Path(key), value); }
  void Boolean(std::string_view key, bool value) const { fXMP.SetBoolean(kNamespaceMarlette, Path(key), value); }
  void List(std::string_view key, const std::vector<dng_string>& items) const {
    if (items.empty()) return;
    dng_string_list list;
    for (const dng_string& item : items) list.Append(item.View());
    fXMP.SetStringList(kNamespaceMarlette, Path(key), list);
  }

 private:
  std::string Path(std::string_view key) const { return fPath + "/stCamera:" + std::string(key); }

  dng_xmp& fXMP;
  std::string fPath;
};

// Items count from 1, as XMP arrays do.
std::string ItemPath(int32_t index) { return dng_xmp::ComposeArrayItemPath(kNamespaceMarlette, kProfiles, index); }

// Coefficient fields are numbered from 1, while the vectors holding them start at 0: entry 0 is
// stored as "RadialDistortParam1".
std::string Numbered(std::string_view key, int number) { return std::string(key) + FormatInteger(number); }

/// Image sizes are stored as reals.
uint32_t RoundedSize(double value) { return static_cast<uint32_t>(std::clamp(value + 0.5, 0.0, 4294967295.0)); }

std::vector<dng_string> NonEmptyItems(const dng_string_list& list) {
  std::vector<dng_string> items;
  for (const dng_string& item : list) {
    if (item.NotEmpty()) items.push_back(item);
  }
  return items;
}

// No field is required here; a missing one keeps the default of zv_lens_info.
zv_lens_info ReadLensFields(const Fields& fields) {
  zv_lens_info lens;
  if (auto id = fields.Text("LensID")) lens.fLensID = *id;
  if (auto name = fields.Text("Lens")) lens.fLensName = *name;
  if (auto info = fields.Text("LensInfo")) lens.ParseLensInfo(info->View());
  lens.fAlternateLensIDs = NonEmptyItems(fields.List("AlternateLensIDs"));
  lens.fAlternateLensNames = NonEmptyItems(fields.List("AlternateLensNames"));
  return lens;
}

void ReadCommonFields(const Fields& fields, zv_lens_profile_common& common) {
  constexpr std::pair<std::string_view, double zv_lens_profile_common::*> kKeys[] = {
      {"FocalLengthX", &zv_lens_profile_common::fFocalLengthX},
      {"FocalLengthY", &zv_lens_profile_common::fFocalLengthY},
      {"ImageXCenter", &zv_lens_profile_common::fImageXCenter},
      {"ImageYCenter", &zv_lens_profile_common::fImageYCenter},
      {"ResidualMeanError", &zv_lens_profile_common::fResidualMeanError},
      {"ResidualStandardDeviation", &zv_lens_profile_common::fResidualStandardDeviation}};
  // A missing field leaves the member as the caller passed it.
  for (const auto& [key, member] : kKeys) {
    if (auto value = fields.Real(key)) common.*member = *value;
  }
}

// The kind decides how the radial fields are understood: two fisheye coefficients, or three radial
// and two tangential ones. No field is required, so an empty struct gives a model with default
// values.
zv_lens_distortion_profile ReadDistortionModel(const Fields& fields, int32_t kind) {
  zv_lens_distortion_profile model;
  model.fModelKind = kind;
  ReadCommonFields(fields, model);
  if (auto scale = fields.Real("ScaleFactor")) model.fScaleFactor = *scale;
  if (kind == int32_t(LensModelKind::kFisheye)) {
    for (int i = 0; i < 2; ++i) {
      auto value = fields.Real(Numbered("RadialDistortParam", i + 1));
      // The fallback works per coefficient: a file with RadialDistortParam1 and FisheyeModelParam2
      // has both used. WriteDistortionModel writes only the first of the two names.
      if (!value) value = fields.Real(Numbered("FisheyeModelParam", i + 1));
      if (value) model.fFisheyeParams[i] = *value;
    }
  } else {
    for (int i = 0; i < 3; ++i) {
      if (auto value = fields.Real(Numbered("RadialDistortParam", i + 1))) model.fRadialParams[i] = *value;
    }
    for (int i = 0; i < 2; ++i) {
      if (auto value = fields.Real(Numbered("TangentialDistortParam", i + 1))) model.fTangentialParams[i] = *value;
    }
  }
  return model;
}

/// A model needs coefficients or a usable curve of its own.
std::optional<zv_lens_vignetting_profile> ReadVignettingModel(const Fields& fields) {
  zv_lens_vignetting_profile model;
  ReadCommonFields(fields, model);
  // Each line holds one point: "0.5, 0.98" adds the gain 0.98 at 0.5. The first line that does not
  // parse ends the curve, and the points before it stay.
  for (const dng_string& line : fields.List("VignetteModelPiecewiseParam")) {
    std::string_view text = line.View();
    const auto x = ScanNumber<double>(text);
    if (!x || text.empty() || text.front() != ',') break;
    text.remove_prefix(1);
    const auto y = ScanNumber<double>(text);
    if (!y) break;
    model.fPiecewiseGain.Add(*x, *y);
  }
  // An unusable curve is emptied, so that the model then rests on its coefficients alone.
  if (!model.HasUsableCurve()) model.fPiecewiseGain.Reset();
  bool anyCoefficient = false;
  for (int i = 0; i < 3; ++i) {
    if (auto value = fields.Real(Numbered("VignetteModelParam", i + 1))) {
      model.fParams[i] = *value;
      anyCoefficient = true;
    }
  }
  // An empty result leaves the node's vignetting at its default in ReadNode; it does not by itself
  // refuse the node.
  if (!anyCoefficient && !model.HasUsableCurve()) return std::nullopt;
  return model;
}

/// A present focal length or aperture must be positive.
bool ReadNodeParameter(const Fields& fields, std::string_view key, double& value) {
  // An absent field is accepted and leaves the value as it was. False makes ReadNode refuse the
  // node, and with it the whole profile.
  const auto read = fields.Real(key);
  if (!read) return true;
  // The comparison is negated so that NaN is refused too.
  if (!(*read > 0)) return false;
  value = *read;
  return true;
}

/// A plane whose struct is missing has the default model: the writer leaves out a model without fields.
zv_lens_lateral_ca_profile ReadLateralCA(const Fields& model, int32_t kind) {
  zv_lens_lateral_ca_profile ca;
  ca.fPlanes = 3;
  for (uint32_t plane = 0; plane < 3; ++plane) {
    // Only the green plane follows the profile's model kind; the two others are read as kind 0
    // even in a fisheye profile.
    const int32_t planeKind = plane == zv_lens_lateral_ca_profile::kGreen ? kind : 0;
    ca.fPlaneModels[plane] = ReadDistortionModel(model.Struct(kChromaticModels[plane]), planeKind);
  }
  return ca;
}

// Builds one node from one array item. The result is empty when the focal length or aperture is
// bad, or when no correction is left at the end.
std::optional<zv_lens_profile_node> ReadNode(const Fields& item, int32_t kind) {
  zv_lens_profile_node node;
  if (!ReadNodeParameter(item, "FocalLength", node.fFocalLength)) return std::nullopt;
  if (!ReadNodeParameter(item, "ApertureValue", node.fApertureValue)) return std::nullopt;
  const double focus = item.Real("FocusDistance").value_or(0);
  // 2.5 stays 2.5 and 25000 becomes 10000; a missing, zero or negative distance becomes 10000 as
  // well.
  node.fFocusDistance = focus > 0 ? std::min(focus, kFarthestFocus) : kFarthestFocus;

  const std::string_view modelName = LensModelName(kind);
  if (item.Exists(modelName)) {
    const Fields model = item.Struct(modelName);
    // Each model is read under its own catch: one that raises falls back to its empty state, and
    // the others still count. HasCorrection below decides whether what is left makes a node.
    try {
      node.fDistortion = ReadDistortionModel(model, kind);
    } catch (const dng_exception&) {
      node.fDistortion = {};
    }
    try {
      node.fLateralCA = ReadLateralCA(model, kind);
    } catch (const dng_exception&) {
      node.fLateralCA = {};
    }
    if (model.Exists("VignetteModel")) {
      try {
        if (auto vignette = ReadVignettingModel(model.Struct("VignetteModel"))) node.fVignetting = *vignette;
      } catch (const dng_exception&) {
        node.fVignetting = {};
      }
    }
  }
  if (!node.HasCorrection()) return std::nullopt;
  return node;
}

// Writing.

void WriteCommonFields(const FieldWriter& fields, const zv_lens_profile_common& common) {
  if (common.fFocalLengthX > 0) fields.Real("FocalLengthX", common.fFocalLengthX);
  if (common.fFocalLengthY > 0) fields.Real("FocalLengthY", common.fFocalLengthY);
  // The center is written as a pair: 0.5 and 0.48 writes both fields, while 0.5 and 0.5 writes
  // neither.
  if (common.fImageXCenter != 0.5 || common.fImageYCenter != 0.5) {
    fields.Real("ImageXCenter", common.fImageXCenter);
    fields.Real("ImageYCenter", common.fImageYCenter);
  }
  // Zero is a real residual and is written; a negative value is left out.
  if (common.fResidualMeanError >= 0) fields.Real("ResidualMeanError", common.fResidualMeanError);
  if (common.fResidualStandardDeviation >= 0) {
    fields.Real("ResidualStandardDeviation", common.fResidualStandardDeviation);
  }
}

/// From the first entry to the last that is not zero.
void WriteCoefficients(const FieldWriter& fields, std::string_view key, const dng_vector& vector) {
  int32_t last = -1;
  for (uint32_t i = 0; i < vector.Count(); ++i) {
    if (vector[i] != 0) last = int32_t(i);
  }
  // For {0, 0.2, 0} last is 1, so parameters 1 and 2 are written: the inner zero is kept and the
  // trailing one dropped. With all zeros last stays -1 and nothing is written.
  for (int32_t i = 0; i <= last; ++i) fields.Real(Numbered(key, i + 1), vector[uint32_t(i)]);
}

void WriteDistortionModel(const FieldWriter& fields, const zv_lens_distortion_profile& model) {
  // Checked before the model writes a field, since the kind selects the set of fields below.
  if (model.fModelKind != 0 && model.fModelKind != 1) ThrowBadFormat("Bad lens model kind.");
  WriteCommonFields(fields, model);
  if (model.fScaleFactor != 1 && model.fScaleFactor > 0) fields.Real("ScaleFactor", model.fScaleFactor);
  if (model.fModelKind == int32_t(LensModelKind::kFisheye)) {
    WriteCoefficients(fields, "RadialDistortParam", model.fFisheyeParams);
    return;
  }
  WriteCoefficients(fields, "RadialDistortParam", model.fRadialParams);
  // The count is tested first because the two entries are read directly; a vector of another size
  // is neither indexed nor written.
  if (model.fTangentialParams.Count() == 2 && (model.fTangentialParams[0] != 0 || model.fTangentialParams[1] != 0)) {
    WriteCoefficients(fields, "TangentialDistortParam", model.fTangentialParams);
  }
}

// The fields and the path must name the same struct. The curve is built as a dng_string_list,
// which FieldWriter::List does not take, so it goes straight to the document under its full path.
void WriteVignettingModel(const FieldWriter& fields, const zv_lens_vignetting_profile& model, dng_xmp& xmp,
                          const std::string& path) {
  WriteCommonFields(fields, model);
  const bool curve = model.HasUsableCurve();
  if (curve) {
    dng_string_list lines;
    const auto& xs = model.fPiecewiseGain.X();
    const auto& ys = model.fPiecewiseGain.Y();
    // Six decimals in the form that ReadVignettingModel parses: 0.5 and 0.98 become "0.500000,
    // 0.980000".
    for (size_t i = 0; i < xs.size(); ++i) lines.Append(FormatFixed(xs[i], 6) + ", " + FormatFixed(ys[i], 6));
    xmp.SetStringList(kNamespaceMarlette, path + "/stCamera:VignetteModelPiecewiseParam", lines);
  }
  const bool zero = std::all_of(model.fParams.begin(), model.fParams.end(), [](double k) { return k == 0; });
  if (!(curve && zero)) WriteCoefficients(fields, "VignetteModelParam", model.fParams);
}

// Called once per node, so each array item carries the full description although
// ReadLensProfileInfo looks only at the first.
void WriteInfoFields(const FieldWriter& item, const zv_lens_profile_info& info) {
  item.Text("Author", info.fAuthor);
  item.Text("Make", info.fMake);
  item.Text("Model", info.fModel);
  item.Text("UniqueCameraModel", info.fUniqueCameraModel);
  // Written even when false, because ReadLensProfileInfo refuses a profile without this field.
  item.Boolean("TessiveProfile", info.fTessiveProfile);
  // This flag and the two preferences are written only when they differ from what
  // ReadLensProfileInfo assumes for a missing field: true for AutoScale, false for the
  // preferences.
  if (!info.fAutoScale) item.Boolean("AutoScale", false);
  if (info.fPreferMetadataDistort) item.Boolean("PreferMetadataDistort", true);
  if (info.fPreferNearestNeighborDistort) item.Boolean("PreferNearestNeighborDistort", true);
  item.Text("LensID", info.fLens.fLensID);
  item.Text("Lens", info.fLens.fLensName);
  if (info.fLens.HasFocalRange()) item.Text("LensInfo", dng_string(info.fLens.FormatLensInfo()));
  item.List("AlternateLensIDs", info.fLens.fAlternateLensIDs);
  item.List("AlternateLensNames", info.fLens.fAlternateLensNames);
  item.Text("CameraPrettyName", info.fCameraPrettyName);
  item.Text("LensPrettyName", info.fLensPrettyName);
  item.Text("ProfileName", info.fProfileName);
  if (info.fSensorFormatFactor > 0) item.Real("SensorFormatFactor", info.fSensorFormatFactor);
  // The sizes are written together or not at all.
  if (info.fImageWidth != 0 && info.fImageLength != 0) {
    item.Real("ImageWidth", info.fImageWidth);
    item.Real("ImageLength", info.fImageLength);
  }
}

// The quick scan.

std::string DecodeEntities(std::string_view text) {
  constexpr std::pair<std::string_view, char> kEntities[] = {
      {"&amp;", '&'}, {"&lt;", '<'}, {"&gt;", '>'}, {"&quot;", '"'}, {"&apos;", '\''}};
  std::string decoded;
  // One pass from left to right, and decoded text is not looked at again: an escaped ampersand
  // followed by "lt;" ends as those four characters, not as a bracket. An unknown or cut entity is
  // copied as it stands.
  while (!text.empty()) {
    const auto entity = std::find_if(std::begin(kEntities), std::end(kEntities),
                                     [&](const auto& e) { return text.starts_with(e.first); });
    if (entity != std::end(kEntities)) {
      decoded += entity->second;
      text.remove_prefix(entity->first.size());
    } else {
      decoded += text.front();
      text.remove_prefix(1);
    }
  }
  return decoded;
}

/// A key as an element, or else as an attribute whose value ends at its closing quote.
std::optional<std::string_view> FindRawValue(std::string_view text, std::string_view key) {
  // The bracket or equals sign that ends each pattern keeps a key from matching a longer one: a
  // search for Lens does not stop at LensInfo.
  const std::string open = "<stCamera:" + std::string(key) + ">";
  const std::string close = "</stCamera:" + std::string(key) + ">";
  if (const size_t start = text.find(open); start != std::string_view::npos) {
    const size_t from = start + open.size();
    const size_t end = text.find(close, from);
    // An element without its end tag falls through to the attribute form.
    if (end != std::string_view::npos) return text.substr(from, end - from);
  }
  const std::string attribute = "stCamera:" + std::string(key) + "=\"";
  const size_t start = text.find(attribute);
  if (start == std::string_view::npos) return std::nullopt;
  const size_t from = start + attribute.size();
  const size_t end = text.find('"', from);
  if (end == std::string_view::npos) return std::nullopt;
  return text.substr(from, end - from);
}

// An empty optional means that the key is absent; a value that is present but blank gives an empty
// string.
std::optional<dng_string> FindValue(std::string_view text, std::string_view key) {
  const auto raw = FindRawValue(text, key);
  if (!raw) return std::nullopt;
  return dng_string(DecodeEntities(*raw));
}

/// The texts of an element's list items.
std::optional<std::vector<dng_string>> FindList(std::string_view text, std::string_view key) {
  const std::string open = "<stCamera:" + std::string(key) + ">";
  const std::string close = "</stCamera:" + std::string(key) + ">";
  const size_t start = text.find(open);
  if (start == std::string_view::npos) return std::nullopt;
  const size_t end = text.find(close, start);
  if (end == std::string_view::npos) return std::nullopt;
  std::string_view inside = text.substr(start + open.size(), end - start - open.size());
  std::vector<dng_string> items;
  // Only bare rdf:li tags are found; an item whose tag carries attributes is passed over.
  for (size_t item = inside.find("<rdf:li>"); item != std::string_view::npos; item = inside.find("<rdf:li>")) {
    // Skips the eight characters of the opening tag, so that the rest starts at the item's text.
    inside.remove_prefix(item + 8);
    const size_t itemEnd = inside.find("</rdf:li>");
    if (itemEnd == std::string_view::npos) break;
    items.emplace_back(DecodeEntities(inside.substr(0, itemEnd)));
    // The end tag stays in front, but it does not match the search for an opening tag, so the loop
    // still moves on.
    inside.remove_prefix(itemEnd);
  }
  // A list without items counts as absent, and the caller keeps what it had.
  if (items.empty()) return std::nullopt;
  return items;
}

}  // namespace

// The struct name under which a kind is stored. Any other kind raises a program error, so callers
// pass one of the two known values.
std::string_view LensModelName(int32_t kind) {
  if (kind == int32_t(LensModelKind::kPerspective)) return "PerspectiveModel";
  if (kind == int32_t(LensModelKind::kFisheye)) return "FisheyeModel";
  ThrowProgramError("Bad lens model kind.");
}

// Make, CameraPrettyName, TessiveProfile and a model struct with a Version are required; the other
// fields have fallbacks. The output is assigned only on success, so a failed read leaves it as it
// was.
bool ReadLensProfileInfo(const dng_xmp& xmp, zv_lens_profile_info& out) {
  if (xmp.CountArrayItems(kNamespaceMarlette, kProfiles) <= 0) return false;
  const Fields item(xmp, ItemPath(1));
  zv_lens_profile_info info;
  const auto make = item.Text("Make");
  const auto camera = item.Text("CameraPrettyName");
  if (!make || !camera) return false;
  info.fMake = *make;
  info.fCameraPrettyName = *camera;
  // A missing lens name takes the camera's name. ScanLensProfileHeader has no such fallback and
  // gives up instead.
  info.fLensPrettyName = item.Text("LensPrettyName").value_or(*camera);
  const auto tessive = item.Boolean("TessiveProfile");
  if (!tessive) return false;
  info.fTessiveProfile = *tessive;
  info.fAutoScale = item.Boolean("AutoScale").value_or(true);
  info.fPreferMetadataDistort = item.Boolean("PreferMetadataDistort").value_or(false);
  info.fPreferNearestNeighborDistort = item.Boolean("PreferNearestNeighborDistort").value_or(false);
  for (const auto& [key, member] :
       {std::pair{"ProfileName", &zv_lens_profile_info::fProfileName},
        std::pair{"Author", &zv_lens_profile_info::fAuthor}, std::pair{"Model", &zv_lens_profile_info::fModel},
        std::pair{"UniqueCameraModel", &zv_lens_profile_info::fUniqueCameraModel}}) {
    if (auto text = item.Text(key)) info.*member = *text;
  }
  // RoundedSize adds a half, clamps to the 32-bit range and cuts the fraction: 3999.6 becomes
  // 4000, and a negative size becomes 0.
  if (auto width = item.Real("ImageWidth")) info.fImageWidth = RoundedSize(*width);
  if (auto length = item.Real("ImageLength")) info.fImageLength = RoundedSize(*length);
  info.fLens = ReadLensFields(item);
  info.fSensorFormatFactor = item.Real("SensorFormatFactor").value_or(0);

  // Kind 0 is tried first and wins when both structs exist. The first struct found settles the
  // matter: if it has no Version the read fails, and the other kind is not tried.
  for (const int32_t kind : {0, 1}) {
    const std::string_view name = LensModelName(kind);
    if (!item.Exists(name)) continue;
    const auto version = item.Struct(name).Integer("Version");
    if (!version) return false;
    info.fModelKind = kind;
    info.fVersion = *version;
    out = info;
    return true;
  }
  return false;
}

// Takes the description from the first item, then turns every item into a node; one refused item
// fails the whole profile. The profile is filled along the way, so after a failure it may hold the
// new description with only part of the nodes and is not to be used.
bool ReadLensProfile(const dng_xmp& xmp, zv_lens_profile& profile, const dng_string& fileName) {
  const int32_t items = xmp.CountArrayItems(kNamespaceMarlette, kProfiles);
  zv_lens_profile_info info;
  if (items <= 0 || !ReadLensProfileInfo(xmp, info)) return false;
  profile.SetInfo(info);
  profile.SetFileName(fileName);
  profile.ClearNodes();
  for (int32_t index = 1; index <= items; ++index) {
    const auto node = ReadNode(Fields(xmp, ItemPath(index)), info.fModelKind);
    if (!node) return false;
    profile.AddNode(*node);
  }
  return true;
}

// Replaces the whole CameraProfiles array, one item per node, so a profile without nodes leaves no
// items behind.
void WriteLensProfile(dng_xmp& xmp, const zv_lens_profile& profile) {
  const zv_lens_profile_info& info = profile.Info();
  xmp.Remove(kNamespaceMarlette, kProfiles);
  int32_t index = 0;
  for (const zv_lens_profile_node& node : profile.Nodes()) {
    // The item must exist before its fields are set. Because the array was removed above, counting
    // from 1 names the item just appended.
    xmp.AppendArrayItem(kNamespaceMarlette, kProfiles, std::nullopt);
    const FieldWriter item(xmp, ItemPath(++index));
    WriteInfoFields(item, info);
    // A focal length or aperture that is not positive must be left out, since ReadNodeParameter
    // refuses such a value when it is present.
    if (node.fFocalLength > 0) item.Real("FocalLength", node.fFocalLength);
    if (node.fFocusDistance > 0) item.Real("FocusDistance", node.fFocusDistance);
    if (node.fApertureValue > 0) item.Real("ApertureValue", node.fApertureValue);

    // Fields serves here only for its public Path; the one in FieldWriter is private.
    const std::string modelPath = Fields(xmp, ItemPath(index)).Path(LensModelName(info.fModelKind));
    const FieldWriter model(xmp, modelPath);
    // Written before and apart from the corrections, since ReadLensProfileInfo needs a model
    // struct with a Version to accept the profile.
    model.Integer("Version", info.fVersion);
    if (!node.fDistortion.IsEmpty()) WriteDistortionModel(model, node.fDistortion);
    if (!node.fLateralCA.IsEmpty()) {
      for (uint32_t plane = 0; plane < 3; ++plane) {
        WriteDistortionModel(model.Struct(kChromaticModels[plane]), node.fLateralCA.fPlaneModels[plane]);
      }
    }
    if (!node.fVignetting.IsEmpty()) {
      const std::string vignettePath = modelPath + "/stCamera:VignetteModel";
      WriteVignettingModel(model.Struct("VignetteModel"), node.fVignetting, xmp, vignettePath);
    }
  }
}

namespace {

// Parses the stream from its start, whatever its current position. The raw bytes are handed over
// only after the parse succeeds, so an exception leaves the caller's pointer as it was.
std::unique_ptr<dng_xmp> ParseStream(dng_stream& stream, std::unique_ptr<dng_memory_block>* keep = nullptr) {
  stream.SetReadPosition(0);
  std::unique_ptr<dng_memory_block> block = stream.AsMemoryBlock();
  auto xmp = std::make_unique<dng_xmp>(DefaultAllocator());
  dng_host host;
  xmp->Parse(host, block->Span());
  if (keep) *keep = std::move(block);
  return xmp;
}

// Leaves carriage returns out of the hash, so a text has the same digest with CRLF as with LF line
// ends: "a", CR, LF, "b" is hashed as "a", LF, "b".
dng_fingerprint DigestOfText(std::span<const uint8_t> bytes) {
  dng_md5_printer printer;
  while (!bytes.empty()) {
    const auto end = std::find(bytes.begin(), bytes.end(), uint8_t('\r'));
    printer.Process(std::span(bytes.begin(), end));
    // Steps over the carriage return, or stops at the end when there was none.
    bytes = std::span(end == bytes.end() ? end : end + 1, bytes.end());
  }
  return printer.Result();
}

}  // namespace

// Unlike the header scan, this parses the whole document. The output changes only when the read
// succeeds and the result is valid; a parse error gives false, not an exception.
bool ReadLensProfileInfoFromStream(zv_lens_profile_info& info, dng_stream& stream) {
  try {
    const auto xmp = ParseStream(stream);
    zv_lens_profile_info read;
    if (!ReadLensProfileInfo(*xmp, read) || !read.IsValid()) return false;
    info = read;
    return true;
  } catch (const dng_exception&) {
    return false;
  }
}

// Searches raw text for the fields that stand before the version mark. Only version 2 is accepted,
// written as an element or as an attribute. An empty result says only that the scan found too
// little, not that a full parse would fail.
std::optional<zv_lens_profile_info> ScanLensProfileHeader(std::string_view text) {
  const size_t first = text.find("stCamera:");
  if (first == std::string_view::npos) return std::nullopt;
  size_t mark = text.find("<stCamera:Version>2</stCamera:Version>");
  if (mark == std::string_view::npos) mark = text.find("stCamera:Version=\"2\"");
  // A mark ahead of the first field leaves nothing to scan. The test also keeps the length
  // computed below from wrapping.
  if (mark == std::string_view::npos || mark < first) return std::nullopt;
  // One character early, so that an element's opening bracket is inside; never before the text.
  const size_t start = first > 0 ? first - 1 : 0;
  // Text after the mark, such as further array items, stays out of the search.
  const std::string_view scanned = text.substr(start, mark - start);

  zv_lens_profile_info info;
  for (const auto& [key, member] :
       {std::pair{"Author", &zv_lens_profile_info::fAuthor}, std::pair{"Make", &zv_lens_profile_info::fMake},
        std::pair{"Model", &zv_lens_profile_info::fModel},
        std::pair{"UniqueCameraModel", &zv_lens_profile_info::fUniqueCameraModel},
        std::pair{"CameraPrettyName", &zv_lens_profile_info::fCameraPrettyName},
        std::pair{"LensPrettyName", &zv_lens_profile_info::fLensPrettyName},
        std::pair{"ProfileName", &zv_lens_profile_info::fProfileName}}) {
    if (auto value = FindValue(scanned, key)) info.*member = *value;
  }
  if (auto lens = FindValue(scanned, "Lens")) info.fLens.fLensName = *lens;
  if (auto id = FindValue(scanned, "LensID")) info.fLens.fLensID = *id;
  if (auto lensInfo = FindValue(scanned, "LensInfo")) info.fLens.ParseLensInfo(lensInfo->View());
  for (const auto& [key, member] : {std::pair{"ImageWidth", &zv_lens_profile_info::fImageWidth},
                                    std::pair{"ImageLength", &zv_lens_profile_info::fImageLength}}) {
    // A value that does not begin with a number becomes 0.
    if (auto value = FindValue(scanned, key))
      info.*member = RoundedSize(LeadingNumber<double>(value->View()).value_or(0));
  }
  // The flags are compared in opposite ways: this one is set only by "True", while the three below
  // are cleared only by "False". A missing field keeps the struct's default.
  if (auto value = FindValue(scanned, "TessiveProfile")) info.fTessiveProfile = value->Matches("True");
  for (const auto& [key, member] :
       {std::pair{"AutoScale", &zv_lens_profile_info::fAutoScale},
        std::pair{"PreferMetadataDistort", &zv_lens_profile_info::fPreferMetadataDistort},
        std::pair{"PreferNearestNeighborDistort", &zv_lens_profile_info::fPreferNearestNeighborDistort}}) {
    if (auto value = FindValue(scanned, key)) info.*member = !value->Matches("False");
  }
  if (auto ids = FindList(scanned, "AlternateLensIDs")) info.fLens.fAlternateLensIDs = *ids;
  if (auto names = FindList(scanned, "AlternateLensNames")) info.fLens.fAlternateLensNames = *names;
  if (auto factor = FindValue(scanned, "SensorFormatFactor")) {
    info.fSensorFormatFactor = LeadingNumber<double>(factor->View()).value_or(0);
  }
  // The version is a field of the model struct, so the struct's name stands before the mark and
  // inside the scanned text.
  info.fModelKind = scanned.find("stCamera:FisheyeModel") != std::string_view::npos ? 1 : 0;
  info.fVersion = 2;
  // If any of these is empty the scan gives up rather than return half a description.
  if (info.fMake.IsEmpty() || info.fCameraPrettyName.IsEmpty() || info.fLensPrettyName.IsEmpty() ||
      info.DisplayName().IsEmpty()) {
    return std::nullopt;
  }
  return info;
}

bool ReadLensProfileHeader(std::string_view path, zv_lens_profile_info& info) {
  try {
    const auto stream = zv_file(path).Open();
    // Short files are read to their end and no further. When the limit cuts the text before the
    // version mark, the scan finds nothing and the caller's info is left alone.
    const std::string text = stream->GetText(std::min<uint64_t>(stream->Length(), kHeaderBytes));
    auto scanned = ScanLensProfileHeader(text);
    if (!scanned) return false;
    info = *scanned;
    return true;
  } catch (const dng_exception&) {
    return false;
  }
}

// Hashes the stream the same way as Identity hashes kept file data, so a file's digest can be
// compared with that of the profile read from it.
dng_fingerprint ComputeLensProfileTextDigest(dng_stream& stream) {
  stream.SetReadPosition(0);
  return DigestOfText(stream.AsMemoryBlock()->Span());
}

// The profile's own reading and identity.

bool zv_lens_profile::Read(dng_stream& stream, const dng_string& fileName) {
  try {
    std::unique_ptr<dng_memory_block> text;
    const auto xmp = ParseStream(stream, &text);
    if (!ReadLensProfile(*xmp, *this, fileName) || !IsValid()) return false;
    Invalidate();
    // Kept so that Identity can hash the file as it was read; serializing the profile again could
    // format it differently and give another digest.
    fFileData = std::move(text);
    return true;
  } catch (const dng_exception&) {
    return false;
  }
}

// Serializes only when no bytes are held. It does not notice edits to the profile: bytes already
// present are used as they are.
void zv_lens_profile::EnsureFileData() {
  if (fFileData) return;
  dng_xmp xmp(DefaultAllocator());
  WriteLensProfile(xmp, *this);
  fFileData = xmp.Serialize();
}

// The digest is computed at the first call and kept in fDigest; later calls reuse it for as long
// as it is not null.
zv_lens_profile_id zv_lens_profile::Identity() {
  if (fDigest.IsNull()) {
    EnsureFileData();
    Require(fFileData != nullptr, "Missing file data.");
    fDigest = DigestOfText(fFileData->Span());
  }
  return {fName, fFileName, fDigest};
}

// A const profile cannot keep the digest, so the work is done on a temporary copy, whose non-const
// overload is the one called. The result is lost with the copy, and each call repeats the work
// until the profile has a digest of its own.
zv_lens_profile_id zv_lens_profile::Identity() const {
  if (fDigest.IsValid()) return {fName, fFileName, fDigest};
  return zv_lens_profile(*this).Identity();
}
