/*
 * Implements the data of lens profiles: the models for distortion, vignetting and lateral CA, the
 * nodes that hold them, and the profile with its description. The Blend functions mix two models
 * by a weight, converting coefficients to units free of the focal length where the scales are
 * known; lateral CA does so plane by plane through the distortion model. The Fingerprint functions
 * write fields in a fixed order with placeholders for many absent values, so a change of order or
 * placeholder changes the resulting identity. Editing a profile's description or nodes drops its
 * stored digest and file data.
 */
#include "geometry/lens/lens_profile.h"

#include <algorithm>
#include <cmath>

#include "foundation/core/errors.h"
#include "foundation/core/scalar.h"
#include "foundation/streams/stream.h"
#include "foundation/text/ascii.h"
#include "foundation/text/numbers.h"

namespace {

// The order matters: LensMaker returns the first entry found in a text, so a text that contains
// two of these names yields the one listed earlier.
constexpr std::string_view kKnownLensMakers[] = {
    "Canon",    "Nikon",    "Sony",      "Panasonic",   "Olympus",   "Sigma",     "Tamron",      "Tokina",
    "Fujifilm", "Minolta",  "Kodak",     "Leaf",        "Contax",    "Pentax",    "Epson",       "Mamiya",
    "Leica",    "Samsung",  "Phase One", "Schneider",   "Vivitar",   "Zeiss",     "Voigtlander", "Hasselblad",
    "Rokinon",  "Samyang",  "Bower",     "HandeVision", "SLR Magic", "ZY Optics", "Lomography",  "Venus Optics",
    "Yuneec",   "Lensbaby", "Parrot",    "MS Optical",  "DxO",       "Ricoh",     "Moment",      "FED",
    "OOWA",     "Helios",   "KMZ",       "Yongnuo",     "IRIX"};

/// Fingerprints write an empty text as one space, so that neighbouring texts cannot run together.
void PutText(dng_stream& stream, const dng_string& text) {
  if (text.IsEmpty()) return stream.Put_uint8(' ');
  stream.PutText(text.View());
}

// Unset values, which are zero or negative, take one byte instead of eight, so different negative
// placeholders give the same fingerprint.
void PutPositive(dng_stream& stream, double value) {
  if (value > 0) return stream.Put_real64(value);
  stream.Put_uint8(' ');
}

// The number of entries is not written. The caller in this file checks the counts first, so there
// the layout is fixed.
void PutVector(dng_stream& stream, const dng_vector& vector) {
  if (vector.IsEmpty()) return stream.Put_uint8(' ');
  for (const double entry : vector) stream.Put_real64(entry);
}

// An empty vector counts as all zero, and the comparison has no tolerance.
bool AllZero(const dng_vector& vector) {
  return std::all_of(vector.begin(), vector.end(), [](double entry) { return entry == 0; });
}

double Lerp(double a, double b, double t) { return a + (b - a) * t; }

/// Entries 0, 1, 2 multiplied by g^2, g^4, g^6.
dng_vector ScaleByEvenPowers(dng_vector vector, double g) {
  double power = 1;
  for (uint32_t i = 0; i < std::min(vector.Count(), 3u); ++i) {
    // For g = 2 the running product is 4, 16, 64. Entries past the third stay as they are.
    power *= g * g;
    vector[i] *= power;
  }
  return vector;
}

// The focal lengths of the two models and of the blend, all in the same unit. Each must be
// positive because the callers divide by them.
struct FocalScales {
  double a, b, mid;
  bool Usable() const { return a > 0 && b > 0 && mid > 0; }
};

/// Node focal lengths, or the models' own where all four are given.
FocalScales FocalScalesOf(const zv_lens_profile_common& a, const zv_lens_profile_common& b,
                          const zv_lens_profile_common& blended, double fa, double fb, double t) {
  // The three scales have to share one unit, so a single missing value on either side switches all
  // of them to the node focal lengths. The X and Y lengths are combined by their geometric mean.
  if (a.fFocalLengthX > 0 && a.fFocalLengthY > 0 && b.fFocalLengthX > 0 && b.fFocalLengthY > 0) {
    return {std::sqrt(a.fFocalLengthX * a.fFocalLengthY), std::sqrt(b.fFocalLengthX * b.fFocalLengthY),
            std::sqrt(blended.fFocalLengthX * blended.fFocalLengthY)};
  }
  return {fa, fb, Lerp(fa, fb, t)};
}

// Has to run before FocalScalesOf, which reads the blended focal lengths from the result. The
// residuals are not blended but set to -1.
void BlendCentreAndFocalLengths(const zv_lens_profile_common& a, const zv_lens_profile_common& b, double t,
                                zv_lens_profile_common& result) {
  result.fFocalLengthX = Lerp(a.fFocalLengthX, b.fFocalLengthX, t);
  result.fFocalLengthY = Lerp(a.fFocalLengthY, b.fFocalLengthY, t);
  result.fImageXCenter = Lerp(a.fImageXCenter, b.fImageXCenter, t);
  result.fImageYCenter = Lerp(a.fImageYCenter, b.fImageYCenter, t);
  result.fResidualMeanError = result.fResidualStandardDeviation = -1;
}

bool NamesEqualIgnoringCase(const dng_string& a, const dng_string& b) { return MatchesCString(a.View(), b.View()); }

template <class Equal>
bool AnyPairOf(const dng_string& first, const std::vector<dng_string>& firstRest, const dng_string& second,
               const std::vector<dng_string>& secondRest, Equal&& equal) {
  // Compares the main text and the alternates of one side with those of the other and stops at the
  // first match. Empty texts are passed to the comparison like the rest.
  const auto matchesSecond = [&](const dng_string& text) {
    if (equal(text, second)) return true;
    return std::any_of(secondRest.begin(), secondRest.end(), [&](const dng_string& o) { return equal(text, o); });
  };
  return matchesSecond(first) || std::any_of(firstRest.begin(), firstRest.end(), matchesSecond);
}

dng_string Trimmed(const dng_string& text) { return dng_string(TrimWhiteSpace(text.View())); }

}  // namespace

// A curve needs at least two points, with as many y as x values; anything less is treated as no
// curve.
bool IsUsableCurve(const dng_piecewise_linear& curve) {
  return curve.X().size() >= 2 && curve.X().size() == curve.Y().size();
}

dng_vector BlendVector(const dng_vector& a, const dng_vector& b, double t) {
  Require(a.Count() == b.Count(), "Mismatched vector size in BlendVector.");
  dng_vector result(a.Count());
  for (uint32_t i = 0; i < a.Count(); ++i) result[i] = Lerp(a[i], b[i], t);
  return result;
}

dng_piecewise_linear BlendPiecewiseLinear(const dng_piecewise_linear& a, const dng_piecewise_linear& b, double t) {
  Require(IsUsableCurve(a) && IsUsableCurve(b), "Piecewise functions a and b must both be valid.");
  // At the ends the input curve is returned untouched, without the added points or rounding of a
  // blend.
  if (t <= 0) return a;
  if (t >= 1) return b;
  // The blend of two piecewise linear curves can bend wherever either of them does, so it gets a
  // point at each x of both. The set keeps them ascending and merges shared ones: 0, 1 and 0, 0.5,
  // 1 give 0, 0.5, 1.
  std::set<double> xs(a.X().begin(), a.X().end());
  xs.insert(b.X().begin(), b.X().end());
  dng_piecewise_linear result;
  for (const double x : xs) result.Add(x, Lerp(a.Evaluate(x), b.Evaluate(x), t));
  return result;
}

// The records.

void zv_lens_profile_common::Fingerprint(dng_stream& stream) const {
  stream.PutText("zv_lens_profile_common");
  for (const double value : {fFocalLengthX, fFocalLengthY, fImageXCenter, fImageYCenter}) stream.Put_real64(value);
}

// The fixed counts let the blending and fingerprint code work without checking each entry. A NaN
// scale factor fails the test as well.
bool zv_lens_distortion_profile::IsWellFormed() const {
  return (fModelKind == 0 || fModelKind == 1) && fScaleFactor > 0 && fRadialParams.Count() == 3 &&
         fTangentialParams.Count() == 2 && fFisheyeParams.Count() == 2;
}

// A malformed model counts as empty, so callers need no separate check. Only the coefficients
// decide: a fisheye model is judged by its own two, and a scale factor alone does not make a model
// non-empty.
bool zv_lens_distortion_profile::IsEmpty() const {
  if (!IsWellFormed()) return true;
  if (fModelKind == int32_t(LensModelKind::kFisheye)) return AllZero(fFisheyeParams);
  return AllZero(fRadialParams) && AllZero(fTangentialParams);
}

void zv_lens_distortion_profile::Fingerprint(dng_stream& stream) const {
  stream.PutText("zv_lens_distortion_profile");
  // A malformed model leaves just its label in the stream.
  if (!IsWellFormed()) return;
  zv_lens_profile_common::Fingerprint(stream);
  stream.Put_real64(fScaleFactor);
  for (const dng_vector* vector : {&fRadialParams, &fTangentialParams, &fFisheyeParams}) PutVector(stream, *vector);
}

zv_lens_distortion_profile zv_lens_distortion_profile::Blend(const zv_lens_distortion_profile& a,
                                                             const zv_lens_distortion_profile& b, double fa, double fb,
                                                             double t) {
  // Coefficients of different model kinds have no common meaning, so they cannot be mixed.
  Require(a.fModelKind == b.fModelKind, "Mismatch warp type!");
  zv_lens_distortion_profile result;
  BlendCentreAndFocalLengths(a, b, t, result);
  result.fScaleFactor = Lerp(a.fScaleFactor, b.fScaleFactor, t);
  result.fModelKind = a.fModelKind;

  const FocalScales g = FocalScalesOf(a, b, result, fa, fb, t);
  // With no usable focal scale the conversion would divide by zero or a negative length, so the
  // coefficients are mixed as they stand.
  if (!g.Usable()) {
    result.fRadialParams = BlendVector(a.fRadialParams, b.fRadialParams, t);
  } else {
    // Radial terms scale with powers of the focal length, so they are blended in units free of it, with a weight that
    // is linear in 1 / f.
    const dng_vector ra = ScaleByEvenPowers(a.fRadialParams, 1 / g.a);
    const dng_vector rb = ScaleByEvenPowers(b.fRadialParams, 1 / g.b);
    // The share linear in 1 / f goes through a square root before it serves as weight. For scales
    // 20 and 60 with 30 between them, (1/30 - 1/60) / (1/20 - 1/60) = 0.5, so the weight is
    // sqrt(0.5) = 0.71. Equal scales would give 0 / 0 and keep t.
    const double w = 1 / g.a == 1 / g.b ? t : Clamp01(std::sqrt(1 - (1 / g.mid - 1 / g.b) / (1 / g.a - 1 / g.b)));
    // Brings the mix to the focal length of the blend. A first coefficient taken at 20 and used at
    // 30 is multiplied by (30 / 20)^2 = 2.25 in all.
    result.fRadialParams = ScaleByEvenPowers(BlendVector(ra, rb, w), g.mid);
  }
  result.fTangentialParams = BlendVector(a.fTangentialParams, b.fTangentialParams, t);
  result.fFisheyeParams = BlendVector(a.fFisheyeParams, b.fFisheyeParams, t);
  return result;
}

bool zv_lens_vignetting_profile::HasUsableCurve() const { return IsUsableCurve(fPiecewiseGain); }

// Three coefficients are required even where a curve is present; with another count the curve is
// ignored and the model is empty.
bool zv_lens_vignetting_profile::IsEmpty() const {
  return fParams.Count() != 3 || (AllZero(fParams) && !HasUsableCurve());
}

double zv_lens_vignetting_profile::EvaluateGain(double radius) const {
  // A usable curve takes precedence over the polynomial, which needs all three coefficients. With
  // 0.4, 0, 0 and radius 0.5 the polynomial gives 1 + 0.25 * 0.4 = 1.1.
  if (HasUsableCurve()) return fPiecewiseGain.Evaluate(radius);
  const double r2 = radius * radius;
  return 1 + r2 * (fParams[0] + r2 * (fParams[1] + r2 * fParams[2]));
}

bool zv_lens_vignetting_profile::operator==(const zv_lens_vignetting_profile& other) const {
  return static_cast<const zv_lens_profile_common&>(*this) == other && fParams == other.fParams &&
         fPiecewiseGain == other.fPiecewiseGain;
}

// Samples the polynomial as a curve so that it can be blended with a real one. The limit is a
// radius already multiplied by the focal length, so f must be positive, and v must hold three
// coefficients.
zv_lens_vignetting_profile zv_lens_vignetting_profile::MakePiecewise(const zv_lens_vignetting_profile& v, double f,
                                                                     double limit) {
  constexpr int kPoints = 32;
  zv_lens_vignetting_profile result = v;
  result.fPiecewiseGain.Reset();
  for (int i = 0; i < kPoints; ++i) {
    // Dividing by kPoints - 1 puts the first point at 0 and the last exactly at the limit: limit
    // 20 and f = 50 end at 0.4.
    const double x = i / double(kPoints - 1) * (limit / f), x2 = x * x;
    result.fPiecewiseGain.Add(x, ((v.fParams[2] * x2 + v.fParams[1]) * x2 + v.fParams[0]) * x2 + 1);
  }
  return result;
}

zv_lens_vignetting_profile zv_lens_vignetting_profile::Blend(const zv_lens_vignetting_profile& a,
                                                             const zv_lens_vignetting_profile& b, double fa, double fb,
                                                             double t) {
  zv_lens_vignetting_profile result;
  BlendCentreAndFocalLengths(a, b, t, result);
  const FocalScales g = FocalScalesOf(a, b, result, fa, fb, t);
  // Without focal scales the radii of the two sides cannot be compared, so only the coefficients
  // are blended and the result has no curve.
  if (!g.Usable()) {
    result.fParams = BlendVector(a.fParams, b.fParams, t);
    return result;
  }
  if (a.HasUsableCurve() || b.HasUsableCurve()) {
    // Curves are blended over radii in millimetres-like units: x times the focal length.
    double limit = -1;
    // The limit is the farthest radius that either curve reaches, in the common unit. A polynomial
    // partner is sampled up to there: a curve ending at 0.9 with scale 24 gives 21.6, so a partner
    // with scale 50 is sampled to 0.432.
    if (a.HasUsableCurve()) limit = g.a * a.fPiecewiseGain.X().back();
    if (b.HasUsableCurve()) limit = std::max(limit, g.b * b.fPiecewiseGain.X().back());
    const auto scaledCurve = [&](const zv_lens_vignetting_profile& v, double scale) {
      const dng_piecewise_linear& curve =
          v.HasUsableCurve() ? v.fPiecewiseGain : MakePiecewise(v, scale, limit).fPiecewiseGain;
      dng_piecewise_linear scaled;
      for (size_t i = 0; i < curve.X().size(); ++i) scaled.Add(curve.X()[i] * scale, curve.Y()[i]);
      return scaled;
    };
    const dng_piecewise_linear blended = BlendPiecewiseLinear(scaledCurve(a, g.a), scaledCurve(b, g.b), t);
    // Divides the common radii by the blend's focal length, which returns the curve to the unit
    // that EvaluateGain expects.
    for (size_t i = 0; i < blended.X().size(); ++i) result.fPiecewiseGain.Add(blended.X()[i] / g.mid, blended.Y()[i]);
  }
  // The coefficients are blended even when a curve exists, because IsEmpty requires them. Unlike
  // the radial terms of distortion, they use t directly as weight.
  result.fParams = ScaleByEvenPowers(
      BlendVector(ScaleByEvenPowers(a.fParams, 1 / g.a), ScaleByEvenPowers(b.fParams, 1 / g.b), t), g.mid);
  return result;
}

// One malformed plane makes the whole profile empty, while one plane with a real correction is
// enough to make it count.
bool zv_lens_lateral_ca_profile::IsEmpty() const {
  if (fPlanes != 3) return true;
  for (uint32_t plane = 0; plane < 3; ++plane) {
    if (!fPlaneModels[plane].IsWellFormed()) return true;
  }
  return std::all_of(fPlaneModels.begin(), fPlaneModels.begin() + 3, [](const auto& m) { return m.IsEmpty(); });
}

// Only the planes in use are compared, so leftovers in the others do not matter. The cap of four
// keeps the range inside the array.
bool zv_lens_lateral_ca_profile::operator==(const zv_lens_lateral_ca_profile& other) const {
  return fPlanes == other.fPlanes &&
         std::equal(fPlaneModels.begin(), fPlaneModels.begin() + std::min<uint32_t>(fPlanes, 4),
                    other.fPlaneModels.begin());
}

zv_lens_lateral_ca_profile zv_lens_lateral_ca_profile::Blend(const zv_lens_lateral_ca_profile& a,
                                                             const zv_lens_lateral_ca_profile& b, double fa, double fb,
                                                             double t) {
  // Planes are blended pairwise by index, which needs the same number on both sides.
  Require(a.fPlanes == b.fPlanes, "Mismatch planes in zv_lens_lateral_ca_profile::Blend.");
  zv_lens_lateral_ca_profile result;
  result.fPlanes = a.fPlanes;
  for (uint32_t plane = 0; plane < std::min<uint32_t>(a.fPlanes, 4); ++plane) {
    result.fPlaneModels[plane] =
        zv_lens_distortion_profile::Blend(a.fPlaneModels[plane], b.fPlaneModels[plane], fa, fb, t);
  }
  return result;
}

// The labels are written even where a model is missing, which keeps the sections apart. The flag
// fInterpolated takes part in operator== but not in the fingerprint.
void zv_lens_profile_node::Fingerprint(dng_stream& stream) const {
  stream.PutText("zv_lens_profile_node");
  for (const double value : {fFocalLength, fFocusDistance, fApertureValue}) PutPositive(stream, value);
  fDistortion.Fingerprint(stream);
  stream.PutText("zv_lens_vignetting_profile");
  if (fVignetting.fParams.Count() == 3) {
    fVignetting.zv_lens_profile_common::Fingerprint(stream);
    for (const double k : fVignetting.fParams) stream.Put_real64(k);
    fVignetting.fPiecewiseGain.PutFingerprintData(stream);
  }
  stream.PutText("zv_lens_lateral_ca_profile");
  // Checks the same conditions as the start of IsEmpty, but planes whose coefficients are all zero
  // are still written.
  if (fLateralCA.fPlanes == 3 && std::all_of(fLateralCA.fPlaneModels.begin(), fLateralCA.fPlaneModels.begin() + 3,
                                             [](const auto& m) { return m.IsWellFormed(); })) {
    stream.Put_uint32(fLateralCA.fPlanes);
    for (uint32_t plane = 0; plane < 3; ++plane) fLateralCA.fPlaneModels[plane].Fingerprint(stream);
  }
}

bool zv_lens_profile_node::operator==(const zv_lens_profile_node& other) const {
  return fInterpolated == other.fInterpolated && fFocalLength == other.fFocalLength &&
         fFocusDistance == other.fFocusDistance && fApertureValue == other.fApertureValue &&
         fDistortion == other.fDistortion && fVignetting == other.fVignetting && fLateralCA == other.fLateralCA;
}

// The lens.

bool zv_lens_info::HasDescriptiveLensName() const {
  constexpr std::string_view kRangeCharacters = " \t\r\n0123456789.,fF/:-mM";
  // A name made up of nothing but range characters, such as "24-70mm f/2.8", says no more than the
  // numeric lens data, so it returns false. An empty name does too.
  return fLensName.View().find_first_not_of(kRangeCharacters) != std::string_view::npos;
}

bool zv_lens_info::SharesLensID(const zv_lens_info& other) const {
  return AnyPairOf(fLensID, fAlternateLensIDs, other.fLensID, other.fAlternateLensIDs,
                   [](const dng_string& a, const dng_string& b) { return a == b; });
}

bool zv_lens_info::SharesLensName(const zv_lens_info& other) const {
  return AnyPairOf(fLensName, fAlternateLensNames, other.fLensName, other.fAlternateLensNames, NamesEqualIgnoringCase);
}

// Looks at the first two of the four values. Comparing them as real numbers makes 240/10 equal to
// 24/1.
bool zv_lens_info::SameFocalRange(const zv_lens_info& other) const {
  return fLensInfo[0].As_real64() == other.fLensInfo[0].As_real64() &&
         fLensInfo[1].As_real64() == other.fLensInfo[1].As_real64();
}

bool zv_lens_info::SameLensInfo(const zv_lens_info& other) const {
  for (size_t i = 0; i < fLensInfo.size(); ++i) {
    if (fLensInfo[i].As_real64() != other.fLensInfo[i].As_real64()) return false;
  }
  return true;
}

// Writes the values as fractions, for example "24/1 70/1 28/10 28/10", so no precision is lost and
// ParseLensInfo can read them back.
std::string zv_lens_info::FormatLensInfo() const {
  std::string text;
  for (const dng_urational& value : fLensInfo) {
    if (!text.empty()) text += ' ';
    text += FormatInteger(value.n) + "/" + FormatInteger(value.d);
  }
  return text;
}

bool zv_lens_info::ParseLensInfo(std::string_view text) {
  std::array<dng_urational, 4> parsed;
  for (size_t i = 0; i < parsed.size(); ++i) {
    const auto n = ScanNumber<uint32_t>(text);
    if (!n || text.empty() || text.front() != '/') return false;
    text.remove_prefix(1);
    const auto d = ScanNumber<uint32_t>(text);
    if (!d) return false;
    parsed[i] = {*n, *d};
  }
  // Assigned only after all four fractions were read, so a failed parse leaves the old values in
  // place. Text after the fourth is not looked at.
  fLensInfo = parsed;
  return true;
}

void zv_lens_info::Fingerprint(dng_stream& stream) const {
  stream.PutText("zv_lens_info");
  PutText(stream, fLensID);
  PutText(stream, fLensName);
  for (const dng_urational& value : fLensInfo) {
    // A zero denominator marks an unknown value; the placeholder avoids dividing by it.
    if (value.d != 0) {
      stream.Put_real64(value.As_real64());
    } else {
      stream.Put_uint8(' ');
    }
  }
  for (const dng_string& id : fAlternateLensIDs) PutText(stream, id);
  for (const dng_string& name : fAlternateLensNames) PutText(stream, name);
}

// The profile's description.

bool zv_lens_profile_info::IsValid() const {
  // The display name is tested as well because it is trimmed: names made of white space pass the
  // checks before it but leave nothing to show.
  return fVersion == 2 && fMake.NotEmpty() && fCameraPrettyName.NotEmpty() && fLensPrettyName.NotEmpty() &&
         (fModelKind == 0 || fModelKind == 1) && DisplayName().NotEmpty();
}

// Takes the profile's own name if it has one, else joins camera and lens as "Camera - Lens", else
// uses whichever of the two is left. The result is empty when all three are blank.
dng_string zv_lens_profile_info::DisplayName() const {
  dng_string profileName = Trimmed(fProfileName);
  if (profileName.NotEmpty()) return profileName;
  dng_string lens = Trimmed(fLensPrettyName);
  const dng_string camera = Trimmed(fCameraPrettyName);
  if (camera.IsEmpty()) return lens;
  dng_string name = camera;
  if (lens.NotEmpty()) {
    name.Append(" - ");
    name.Append(lens.View());
  }
  return name;
}

// The mount-specific names are tried first, since the table below would reduce them to the bare
// maker.
dng_string zv_lens_profile_info::LensMaker() const {
  const dng_string& pretty = fLensPrettyName;
  if (pretty.StartsWith("Leica")) {
    if (pretty.Contains("-R ")) return "Leica R";
    if (pretty.Contains("-M ")) return "Leica M";
    if (pretty.Contains("-S ") || pretty.Contains(" S ")) return "Leica S";
  }
  if (pretty.StartsWith("Sony")) {
    if (pretty.StartsWith("Sony E ")) return "Sony E";
    if (pretty.StartsWith("Sony FE ")) return "Sony FE";
  }
  // The whole table is tried on one text before the next text is looked at, so the lens's names
  // outrank the camera's and the make comes last.
  for (const dng_string* text : {&fLensPrettyName, &fLens.fLensName, &fCameraPrettyName, &fUniqueCameraModel, &fMake}) {
    if (text->IsEmpty()) continue;
    for (const std::string_view maker : kKnownLensMakers) {
      if (text->Contains(maker)) return dng_string(maker);
    }
  }
  return fMake.NotEmpty() ? fMake : dng_string("Unknown");
}

void zv_lens_profile_info::Fingerprint(dng_stream& stream) const {
  stream.PutText("zv_lens_profile_info");
  for (const dng_string* text : {&fAuthor, &fMake, &fModel, &fUniqueCameraModel}) PutText(stream, *text);
  fLens.Fingerprint(stream);
  stream.Put_uint8(fTessiveProfile ? 1 : 0);
  stream.Put_real64(fSensorFormatFactor);
  for (const dng_string* text : {&fCameraPrettyName, &fLensPrettyName, &fProfileName}) PutText(stream, *text);
  for (const uint32_t value : {fImageWidth, fImageLength, uint32_t(fVersion), uint32_t(fModelKind)}) {
    stream.Put_uint32(value);
  }
  if (!fAutoScale) stream.Put_uint8(0);
  if (fPreferMetadataDistort) stream.Put_uint8(1);
  if (fPreferNearestNeighborDistort) stream.Put_uint8(1);
}

// The profile.

zv_lens_profile::zv_lens_profile(const zv_lens_profile& other)
    : fName(other.fName),
      fFileName(other.fFileName),
      fDigest(other.fDigest),
      fInfo(other.fInfo),
      fNodes(other.fNodes),
      fFileData(other.fFileData ? other.fFileData->Clone(DefaultAllocator()) : nullptr) {}

zv_lens_profile& zv_lens_profile::operator=(const zv_lens_profile& other) {
  // The copy is complete before anything is replaced, so an exception while cloning the file data
  // leaves this profile unchanged. The line relies on a move assignment; without one it would call
  // itself.
  if (this != &other) *this = zv_lens_profile(other);
  return *this;
}

void zv_lens_profile::SetInfo(const zv_lens_profile_info& info) {
  fInfo = info;
  Invalidate();
  // The stored name is derived from the description, so it has to follow the assignment of fInfo.
  fName = fInfo.DisplayName();
}

void zv_lens_profile::SetFileName(const dng_string& name) {
  fFileName = name;
  // Only the digest is dropped here; the file data stays, unlike in Invalidate.
  fDigest.Clear();
}

void zv_lens_profile::AddNode(const zv_lens_profile_node& node) {
  // Growing the vector can move the nodes, so pointers to them taken earlier must not be used
  // afterwards.
  fNodes.push_back(node);
  Invalidate();
}

void zv_lens_profile::ClearNodes() {
  fNodes.clear();
  Invalidate();
}

// Called after each change to the description or the nodes, because the digest and the stored file
// data would otherwise still describe the old content.
void zv_lens_profile::Invalidate() {
  fDigest.Clear();
  fFileData.reset();
}

bool zv_lens_profile::HasDistortion() const {
  return std::any_of(fNodes.begin(), fNodes.end(), [](const auto& node) { return !node.fDistortion.IsEmpty(); });
}

bool zv_lens_profile::HasLateralCA() const {
  return std::any_of(fNodes.begin(), fNodes.end(), [](const auto& node) { return node.HasLateralCA(); });
}

bool zv_lens_profile::HasVignetting() const {
  return std::any_of(fNodes.begin(), fNodes.end(), [](const auto& node) { return node.HasVignetting(); });
}

// A single node without a correction makes the whole profile invalid, as does an empty node list.
bool zv_lens_profile::IsValid() const {
  return fInfo.IsValid() && !fNodes.empty() &&
         std::all_of(fNodes.begin(), fNodes.end(), [](const auto& node) { return node.HasCorrection(); });
}

// Returns ascending, distinct, positive lengths. MakeNodeForShot relies on that order when it
// takes the first and last as limits and the middle one as default.
std::vector<double> zv_lens_profile::FocalLengths() const {
  std::set<double> lengths;
  for (const zv_lens_profile_node& node : fNodes) {
    if (node.fFocalLength > 0) lengths.insert(node.fFocalLength);
  }
  return {lengths.begin(), lengths.end()};
}

double zv_lens_profile::Typical35mmFocalLength() const {
  const double width = fInfo.fImageWidth, length = fInfo.fImageLength;
  // Without image dimensions the result is -1, which also avoids dividing by a zero diagonal.
  if (width == 0 || length == 0) return -1;
  double sum = 0;
  int count = 0;
  for (const zv_lens_profile_node& node : fNodes) {
    const zv_lens_distortion_profile& model = node.fDistortion;
    if (model.fFocalLengthX > 0 && model.fFocalLengthY > 0) {
      // The model's focal lengths are fractions of the longer image side, so this product is in
      // pixels.
      sum += std::sqrt(model.fFocalLengthX * model.fFocalLengthY) * std::max(width, length);
      ++count;
    }
  }
  // Scales the mean by the ratio of the 24 x 36 mm diagonal to the image diagonal. For 6000 x 4000
  // pixels and a model length of 1.4 that is 8400 * 43.27 / 7211 = 50.4 mm. The result is -1 when
  // no node has usable focal lengths.
  return count == 0 ? -1 : sum / count * std::hypot(24.0, 36.0) / std::hypot(width, length);
}
