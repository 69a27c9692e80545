/*
 * Builds the warp that corrects a picture's distortion and lateral CA from its lens profile.
 * InitializeForNegative finds the profile, gets its node for the shot and makes a master
 * calculator, which maps single points and fixes the scale. PreparePixelMapping then makes the
 * calculators for the areas being rendered, at the master's scale, and MapPixelCoordinates uses
 * those. Distortion given in the EXIF may replace the profile's own. The functions that find a
 * profile or make a warp answer null on failure, which leaves the picture without this correction.
 */
#include "geometry/lens/profile_warp.h"

#include <array>
#include <cmath>

#include "foundation/core/errors.h"
#include "foundation/core/scalar.h"
#include "foundation/streams/stream.h"
#include "geometry/lens/interpolation.h"
#include "geometry/lens/lens_profile_manager.h"
#include "geometry/lens/sensor_geometry.h"
#include "geometry/lens/warp_calculator.h"
#include "geometry/warp/warp_transform.h"
#include "metadata/records/exif.h"
#include "negative/engine_negative.h"
#include "settings/params.h"

namespace {

using Point = dng_point_real64;

/// Below this automatic scale, the corrected picture may not fill the output.
constexpr double kSmallestCoveringScale = 0.55;

// Turns a percentage into a factor: 100 gives 1, the profile's full correction, and 250 is held at
// 2.
double AmountOf(int32_t scale) { return Clamp(scale * 0.01, 0.0, 2.0); }

// Takes and returns points as fractions of the picture, while its calculators work in pixels.
// Mapping points needs a successful InitializeForNegative, mapping pixels also
// PreparePixelMapping.
class zv_lens_profile_warp final : public zv_warp_transform {
 public:
  explicit zv_lens_profile_warp(const zv_negative& negative) : zv_warp_transform(negative.DefaultCropAspectRatio()) {}

  // Written out because the calculators are held by unique_ptr: each one present is cloned, so the
  // copy shares none with its source and keeps what was prepared.
  zv_lens_profile_warp(const zv_lens_profile_warp& other)
      : zv_warp_transform(other.Aspect()),
        fNode(other.fNode),
        fInfo(other.fInfo),
        fResolution(other.fResolution),
        fDistortionScale(other.fDistortionScale),
        fCAScale(other.fCAScale),
        fMaster(other.fMaster ? other.fMaster->Clone() : nullptr) {
    for (size_t plane = 0; plane < fPlanes.size(); ++plane) {
      if (other.fPlanes[plane]) fPlanes[plane] = other.fPlanes[plane]->Clone();
    }
  }

  bool InitializeForNegative(const zv_negative& negative, const zv_params& params, bool suppressLateralCA);

  std::unique_ptr<zv_warp_transform> Clone() const override { return std::make_unique<zv_lens_profile_warp>(*this); }

  bool IsSame(const zv_warp_transform& other) const override {
    const auto* same = dynamic_cast<const zv_lens_profile_warp*>(&other);
    return same && fNode == same->fNode && fDistortionScale == same->fDistortionScale && fCAScale == same->fCAScale;
  }

  void Fingerprint(dng_stream& stream) const override {
    stream.PutText("prof");
    fNode.Fingerprint(stream);
    fInfo.Fingerprint(stream);
    fResolution.Fingerprint(stream);
    stream.Put_uint32(uint32_t(fDistortionScale));
    stream.Put_uint32(uint32_t(fCAScale));
  }

  Point WarpPoint(Point point) const override { return FromPixels(Master().WarpPoint(ToPixels(point))); }
  Point UnwarpPoint(Point point) const override { return FromPixels(Master().UnwarpPoint(ToPixels(point))); }

  // With CA correction on, each colour plane has its own mapping; otherwise one mapping serves
  // them all.
  bool IsPlaneDependent() const override { return fCAScale > 0; }
  bool MayUncover() const override { return fMaster && fMaster->Scale() < kSmallestCoveringScale; }

  void PreparePixelMapping(dng_host& host, const zv_warp_grids& grids) override;

  // Looks only at prepared planes, so it answers 1 before PreparePixelMapping.
  double MaxScale() const override {
    double largest = 1;
    for (const auto& plane : fPlanes) {
      if (plane) largest = std::max(largest, plane->MaxAxialStep());
    }
    return largest;
  }

  Point MaxShear() const override {
    Point shear;
    for (const auto& plane : fPlanes) {
      if (!plane) continue;
      const auto [v, h] = plane->MaxCrossSteps();
      // The largest step of each axis is kept separately; the two may come from different planes.
      shear = {std::max(shear.v, v), std::max(shear.h, h)};
    }
    return shear;
  }

  void MapPixelCoordinates(PlaneSet<float, 2> positions, AreaSize size, int32_t plane) const override {
    // Without CA correction slot 0 holds the one mapping. With it, a negative plane means no
    // particular colour and takes green, slot 1. Slot 3 is never filled, so a plane past the third
    // keeps its positions.
    const size_t index = fCAScale < 1 ? 0 : plane < 0 ? 1 : size_t(std::min(plane, 3));
    if (fPlanes[index]) fPlanes[index]->UnwarpCoordinates(positions, size);
  }

 private:
  const zv_warp_calculator& Master() const {
    Require(fMaster != nullptr, "Invalid master calculator.");
    return *fMaster;
  }
  // On an area with top 100 and height 4000, v = 0.25 becomes row 100 + 0.25 * 4000 = 1100;
  // FromPixels undoes it.
  Point ToPixels(Point point) const {
    const dng_rect& area = Master().Reference();
    return {area.t + point.v * area.H(), area.l + point.h * area.W()};
  }
  Point FromPixels(Point point) const {
    const dng_rect& area = Master().Reference();
    return {(point.v - area.t) / area.H(), (point.h - area.l) / area.W()};
  }

  /// The model whose centre and focal lengths place the lens on an area.
  const zv_lens_distortion_profile& PlacedModel() const {
    // Reads fCAScale, so it is right only once the scales are settled.
    return fCAScale < 1 ? fNode.fDistortion : fNode.fLateralCA.fPlaneModels[0];
  }

  std::unique_ptr<zv_warp_calculator> Calculator(const zv_warp_calculator_areas& areas,
                                                 const zv_lens_distortion_profile& distortion,
                                                 const zv_lens_distortion_profile& ca, double caAmount) const {
    return MakeWarpCalculator(areas, distortion, ca, AmountOf(fDistortionScale), caAmount,
                              fResolution.fPixelAspectRatio);
  }

  zv_lens_profile_node fNode;
  zv_lens_profile_info fInfo;
  zv_negative_resolution_info fResolution;
  int32_t fDistortionScale = 0;
  int32_t fCAScale = 0;
  std::unique_ptr<zv_warp_calculator> fMaster;
  std::array<std::unique_ptr<zv_warp_calculator>, 4> fPlanes;
};

// Replaces the common base part of the model with its placement in pixels and keeps the
// distortion's own coefficients.
zv_lens_distortion_profile WithPixelModel(zv_lens_distortion_profile model, const zv_lens_model_geometry& geometry) {
  static_cast<zv_lens_profile_common&>(model) = geometry.AsPixelModel();
  return model;
}

// Runs the cheap tests of the settings before it loads a profile. On false the object may be
// partly filled and is to be thrown away, as MakeLensProfileWarp does.
bool zv_lens_profile_warp::InitializeForNegative(const zv_negative& negative, const zv_params& params,
                                                 bool suppressLateralCA) {
  if (params.fAdjust.ValueOrNeutral(Setting::kLensProfileEnable) == 0) return false;
  const zv_lens_profile_setup& setup = params.fAdjust.fLensProfile;
  const int32_t distortionScale = setup.DistortionScale(), caScale = setup.ChromaticAberrationScale();
  if (distortionScale <= 0 && caScale <= 0) return false;
  const auto profile = FindLensProfileForSetup(setup, negative);
  if (!profile) return false;

  const bool wantDistortion = distortionScale >= 1 && profile->HasDistortion();
  // The CA models are one per colour for three planes, so pictures with another number of channels
  // get none.
  const bool wantCA = !suppressLateralCA && negative.ColorChannels() == 3 && caScale >= 1 && profile->HasLateralCA();
  if (!wantDistortion && !wantCA) return false;
  auto node = LensProfileNodeForNegative(*profile, negative);
  if (!node) return false;
  // Has to precede the emptiness test below, since it may give the node a distortion from the
  // EXIF.
  ApplyMetadataDistortion(negative, profile->Info(), *node);
  const bool applyDistortion = wantDistortion && !node->fDistortion.IsEmpty();
  const bool applyCA = wantCA && node->HasLateralCA();
  if (!applyDistortion && !applyCA) return false;

  fNode = *node;
  fInfo = profile->Info();
  fResolution = zv_negative_resolution_info(negative);
  // A correction that does not apply gets scale 0, which later switches it off everywhere. Both
  // scales and fNode must be set before PlacedModel is called below.
  fDistortionScale = applyDistortion ? distortionScale : 0;
  fCAScale = applyCA ? caScale : 0;

  const dng_rect bounds = fResolution.fBounds;
  const auto geometry = MakeLensModelGeometry(fResolution, fInfo, PlacedModel(), bounds, fNode.fFocalLength);
  if (!geometry) return false;
  const zv_lens_distortion_profile model = WithPixelModel(fNode.fDistortion, *geometry);
  const zv_warp_calculator_areas areas = {bounds, bounds, bounds, negative.LevelBounds(0)};
  // The same model in both places with a CA amount of 0 gives distortion alone, so the master is
  // free of any one colour's shift.
  auto master = Calculator(areas, model, model, 0);
  if (!master->Initialize()) return false;

  bool autoScale = fInfo.fAutoScale;
  if (fInfo.fModelKind == int32_t(LensModelKind::kFisheye)) {
    // Full correction of a strong fisheye pulls the corners in too far for a scale to make up.
    const auto full = MakeWarpCalculator(areas, model, model, 1.0, 0, fResolution.fPixelAspectRatio);
    if (!full->Initialize()) return false;
    const dng_rect& reference = areas.fReference;
    const Point corner = full->UnwarpPoint({double(reference.t), double(reference.l)});
    // Offsets from the centre in heights and widths. An unmoved corner is at (-0.5, -0.5), where l
    // is 0.5.
    const double v = (corner.v - reference.t) / reference.H() - 0.5, h = (corner.h - reference.l) / reference.W() - 0.5;
    const double l = v * v + h * h;
    // True when the corner ends up less than half as far out. At (-0.2, -0.2), l is 0.08 and the
    // root 2.5, so scaling is off; at (-0.3, -0.3), l is 0.18 and the root about 1.67, so it
    // stays.
    if (l > 0 && l < 0.5 && std::sqrt(0.5 / l) > 2) autoScale = false;
  }
  if (autoScale) {
    master->ComputeAutoScale(true);
    // Initialized again, now with the scale just computed.
    if (!master->Initialize()) return false;
  }
  fMaster = std::move(master);
  return true;
}

void zv_lens_profile_warp::PreparePixelMapping(dng_host&, const zv_warp_grids& grids) {
  // The model lies on the whole picture, as the master's does, whatever part of it the crop shows.
  const dng_rect& corner = grids.fModelArea;
  const auto geometry = MakeLensModelGeometry(fResolution, fInfo, PlacedModel(), corner, fNode.fFocalLength);
  if (!fMaster || !geometry) return;
  const zv_warp_calculator_areas areas = {grids.fSrcClamp, grids.fDstArea, corner, grids.fSrcBounds};
  // Gives the calculator the master's scale, so that rendered pixels agree with WarpPoint and the
  // planes with each other. Null when it cannot be prepared.
  const auto prepared = [&](std::unique_ptr<zv_warp_calculator> calculator) {
    calculator->SetScale(fMaster->Scale());
    return calculator->Prepare(grids.fEstimate) ? std::move(calculator) : nullptr;
  };
  // Drops the mappings of an earlier area, so that a failure below cannot leave them in use.
  fPlanes = {};
  if (fCAScale <= 0) {
    const zv_lens_distortion_profile model = WithPixelModel(fNode.fDistortion, *geometry);
    fPlanes[0] = prepared(Calculator(areas, model, model, 0));
    return;
  }
  std::array<zv_lens_distortion_profile, 3> models;
  for (size_t plane = 0; plane < 3; ++plane)
    models[plane] = WithPixelModel(fNode.fLateralCA.fPlaneModels[plane], *geometry);
  const zv_lens_distortion_profile& green = models[zv_lens_lateral_ca_profile::kGreen];
  // Red and blue take green's distortion plus their own model at the CA amount; green is its own
  // reference and gets no CA.
  std::array<std::unique_ptr<zv_warp_calculator>, 3> planes = {
      prepared(Calculator(areas, green, models[0], AmountOf(fCAScale))), prepared(Calculator(areas, green, green, 0)),
      prepared(Calculator(areas, green, models[2], AmountOf(fCAScale)))};
  // All three or none: a plane left unwarped beside warped ones would show as colour fringes.
  if (!planes[0] || !planes[1] || !planes[2]) return;
  for (size_t plane = 0; plane < 3; ++plane) fPlanes[plane] = std::move(planes[plane]);
}

/// The radius r (c0 + c1 r^2 + c2 r^4 + c3 r^6) over 0..1 must never fall.
bool IsMonotone(const std::array<double, 4>& c) {
  constexpr int kSamples = 64;
  // Starts below 0 so that the first radius, 0, passes. With c = {1, -0.5, 0, 0} the radius peaks
  // near r = 0.82 at about 0.54 and falls to 0.5 at r = 1, so it is refused; {1, -0.3, 0, 0} rises
  // throughout.
  double previous = -1;
  for (int i = 0; i < kSamples; ++i) {
    const double r = i / double(kSamples - 1), r2 = r * r;
    const double radius = r * (c[0] + r2 * (c[1] + r2 * (c[2] + r2 * c[3])));
    if (radius < previous) return false;
    previous = radius;
  }
  return true;
}

}  // namespace

// Puts the distortion polynomial of the EXIF into the node and returns true, or leaves the node
// alone and returns false. The profile must ask for it, and the picture's lens must share a name
// with the profile's.
bool ApplyMetadataDistortion(const zv_negative& negative, const zv_lens_profile_info& info,
                             zv_lens_profile_node& node) {
  try {
    const dng_exif& exif = negative.ExifRecord();
    const auto& given = exif.fLensDistortInfo;
    if (!info.fPreferMetadataDistort ||
        !std::all_of(given.begin(), given.end(), [](const dng_srational& c) { return c.d != 0; })) {
      return false;
    }
    std::array<double, 4> c;
    for (size_t i = 0; i < 4; ++i) c[i] = given[i].As_real64();
    // Four zeros describe no correction at all, and a radius that falls would fold the picture
    // over itself.
    if (std::all_of(c.begin(), c.end(), [](double v) { return v == 0; }) || !IsMonotone(c)) return false;
    if (exif.fLensName.IsEmpty() || exif.fLensName.Matches("N/A")) return false;
    const zv_lens_profile_match_key key(negative);
    const double crop = key.fSensorFormatFactor, focal = node.fFocalLength;
    if (!key.fLens.SharesLensName(info.fLens) || !(crop > 0) || !(focal > 0) || c[0] == 0) return false;
    // The focal length in half diagonals of the sensor. For 50 mm and a crop factor of 1.5 the
    // half diagonal is 21.63 / 1.5 = 14.42 mm, and b is about 3.47.
    const double b = focal / (std::hypot(24.0, 36.0) * 0.5 / crop);
    node.fDistortion.fScaleFactor = c[0];
    // Changes the unit of the radius from the half diagonal to the focal length, so the terms in
    // r^2, r^4 and r^6 gain b^2, b^4 and b^6. With the b above, c1 = -0.02 and c0 = 1 give about
    // -0.24. Dividing by c0 makes up for the scale factor, which holds it.
    node.fDistortion.fRadialParams =
        dng_vector::Of({c[1] * b * b / c[0], c[2] * std::pow(b, 4) / c[0], c[3] * std::pow(b, 6) / c[0]});
    return true;
  } catch (const dng_exception&) {
    return false;
  }
}

std::unique_ptr<zv_lens_profile> FindLensProfileForSetup(const zv_lens_profile_setup& setup,
                                                         const zv_negative& negative) {
  try {
    if (auto profile = FindLensProfileForNegative(setup.ActiveSelection().fID, negative)) return profile;
    // A profile chosen by hand, or none chosen at all, is not chosen again.
    if (setup.fMode != LensProfileMode::kLensDefaults && setup.fMode != LensProfileMode::kAuto) return nullptr;
    // A setup that was not resolved for the picture, such as one that a style turned on, or whose profile has gone
    // since: the choice that its mode makes.
    zv_lens_profile_setup chosen = setup;
    const zv_lens_profile_match_key key(negative);
    if (setup.fMode == LensProfileMode::kLensDefaults) {
      bool found = false, changed = false;
      chosen.PickLensDefaults(key, /*allowAuto=*/true, found, changed);
    } else {
      chosen.PickAuto(key);
    }
    // The two flags from PickLensDefaults are not consulted: whether the new choice serves is
    // settled by this lookup, which gives null if it does not.
    return FindLensProfileForNegative(chosen.ActiveSelection().fID, negative);
  } catch (const dng_exception&) {
    return nullptr;
  }
}

// Null both when there is nothing to correct and on failure; the caller cannot tell them apart.
std::unique_ptr<zv_warp_transform> MakeLensProfileWarp(const zv_negative& negative, const zv_params& params,
                                                       bool suppressLateralCA) {
  try {
    auto warp = std::make_unique<zv_lens_profile_warp>(negative);
    if (!warp->InitializeForNegative(negative, params, suppressLateralCA)) return nullptr;
    return warp;
  } catch (const dng_exception&) {
    return nullptr;
  }
}
