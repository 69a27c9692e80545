// The matrices here act on (h, v, 1), as Truline's stored ones do.

#include "geometry/warp/perspective.h"

#include <algorithm>
#include <cmath>

#include "foundation/core/scalar.h"
#include "foundation/streams/stream.h"
#include "geometry/lens/match_key.h"
#include "geometry/lens/profile_warp.h"
#include "geometry/warp/pixel_bounds.h"
#include "geometry/warp/warp_transform.h"
#include "metadata/records/exif.h"
#include "negative/engine_negative.h"
#include "settings/params.h"

namespace {

using Point = dng_point_real64;

/// Bounds on the homogeneous term, which keep points near the horizon finite.
constexpr double kLeastDepth = 0.1;
constexpr double kGreatestDepth = 10;
constexpr int32_t kNeutralScale = 100;

// The defaults have to equal the settings' neutral values, since MakePerspectiveTransform compares
// against a default object to find out whether there is anything to do.
struct Sliders {
  Sliders() = default;
  explicit Sliders(const zv_adjust_params& adjust)
      : vertical(adjust.ValueOrNeutral(Setting::kPerspectiveVertical)),
        horizontal(adjust.ValueOrNeutral(Setting::kPerspectiveHorizontal)),
        rotate(adjust.ValueOrNeutral(Setting::kPerspectiveRotate)),
        scale(adjust.ValueOrNeutral(Setting::kPerspectiveScale)),
        aspect(adjust.ValueOrNeutral(Setting::kPerspectiveAspect)),
        offsetX(adjust.ValueOrNeutral(Setting::kPerspectiveX)),
        offsetY(adjust.ValueOrNeutral(Setting::kPerspectiveY)) {}
  bool operator==(const Sliders&) const = default;

  int32_t vertical = 0;
  int32_t horizontal = 0;
  int32_t rotate = 0;  ///< Tenths of a degree.
  int32_t scale = kNeutralScale;
  int32_t aspect = 0;
  int32_t offsetX = 0;
  int32_t offsetY = 0;
};

double DepthOf(const dng_matrix& m, Point p) { return m[2][0] * p.h + m[2][1] * p.v + m[2][2]; }
// Points keep v first while the matrices take h first, hence the swap on the way in and out.
Point MapLinearPart(const dng_matrix& m, Point p) { return Transpose(MapAffine(m, Transpose(p))); }
// A depth of 0.02 divides as 0.1 would, so the result stays finite and keeps its side even past
// the horizon.
Point Project(const dng_matrix& m, Point p) {
  return 1 / Clamp(DepthOf(m, p), kLeastDepth, kGreatestDepth) * MapLinearPart(m, p);
}

dng_matrix Rotation(double radians) {
  return dng_matrix_3by3(std::cos(radians), -std::sin(radians), 0, std::sin(radians), std::cos(radians), 0, 0, 0, 1);
}

/// In millimetres, as on 35 mm film, with the lens profile that gave it, if one did.
struct FocalLength {
  double fMillimetres = 35;
  zv_lens_profile_id fProfile;

  bool operator==(const FocalLength&) const = default;

  void Fingerprint(dng_stream& stream) const {
    stream.Put_real64(fMillimetres);
    for (const dng_string* text : {&fProfile.fName, &fProfile.fFileName}) {
      // The length goes first so that two neighbouring texts cannot run together: "ab", "c" and
      // "a", "bc" give different bytes.
      stream.Put_uint32(text->Length());
      stream.PutText(text->View());
    }
    stream.Put(fProfile.fDigest.data);
  }
};

/// As recorded, else the recorded length over the sensor's crop factor, else the lens profile's typical length.
FocalLength FocalLengthOf(const zv_negative& negative, const zv_adjust_params& adjust) {
  constexpr double kShortest = 10, kLongest = 1000;
  const dng_exif& exif = negative.ExifRecord();
  FocalLength focal;
  double cropFactor = 0;
  if (exif.fFocalLengthIn35mmFilm != 0) {
    focal.fMillimetres = exif.fFocalLengthIn35mmFilm;
  } else if (exif.fFocalLength.d != 0 && (cropFactor = zv_lens_profile_match_key(negative).fSensorFormatFactor) > 0) {
    focal.fMillimetres = exif.fFocalLength.As_real64() * cropFactor;
  } else if (adjust.ValueOrNeutral(Setting::kLensProfileEnable) != 0) {
    if (const auto profile = FindLensProfileForSetup(adjust.fLensProfile, negative)) {
      // A negative typical length leaves the default of 35 mm. The profile's identity is kept only
      // when its length is used, so other profiles do not make two transforms differ.
      if (const double typical = profile->Typical35mmFocalLength(); typical >= 0) {
        focal.fMillimetres = typical;
        focal.fProfile = profile->Identity();
      }
    }
  }
  focal.fMillimetres = Clamp(focal.fMillimetres, kShortest, kLongest);
  return focal;
}

/// Tilts the picture's plane about an axis through its centre.
dng_matrix Keystone(const Sliders& sliders, double focalLength) {
  constexpr double kNormalLens = 50;
  // The angle that Rotation needs to bring the tilt onto the h axis. A positive vertical slider
  // alone gives a quarter turn, which puts the top of the picture at the positive end, where the
  // depth grows and the picture narrows.
  const double direction =
      sliders.vertical || sliders.horizontal ? std::atan2(sliders.vertical, -sliders.horizontal) : 0;
  // Vertical 50 at 35 mm gives a tilt of 0.3, so the depth runs from 0.7 to 1.3 across the unit
  // circle. Lenses longer than 50 mm tilt less: 100 mm gives 0.15.
  const double tilt =
      std::hypot(sliders.vertical, sliders.horizontal) * 0.006 * std::min(kNormalLens / focalLength, 1.0);
  // Half the diagonal of a 36 by 24 mm frame over the focal length, the tangent of half the field
  // of view.
  const double halfField = std::hypot(12, 18) / focalLength;
  // Lengthens the picture along the tilt according to the field of view. A tilt of 0.3 at 35 mm
  // gives about 1.107; no tilt gives exactly 1, which leaves the identity.
  const double stretch = (1 + tilt) * std::hypot(1 - tilt, tilt / halfField);
  return Rotation(-direction) * dng_matrix_3by3(stretch, 0, 0, 0, 1, 0, tilt, 0, 1) * Rotation(direction);
}

dng_matrix SliderMatrix(const Sliders& sliders, const zv_negative& negative, double focalLength) {
  const double aspect = negative.DefaultCropAspectRatio();
  const double diagonal = std::hypot(1, aspect);
  // Puts the centre at the origin and the corners at radius 1 with true proportions, so that
  // rotations do not skew: for an aspect of 1.5 the corner (1, 1) goes to about (0.832, 0.555).
  const dng_matrix_3by3 toUnitCircle(2 * aspect / diagonal, 0, -aspect / diagonal, 0, 2 / diagonal, -1 / diagonal, 0, 0,
                                     1);

  const double turn = DegreesToRadians(sliders.rotate * 0.1) * (negative.SensorOrientation().IsMirrored() ? -1 : 1);
  // Divides the width and multiplies the height, so the area stays. An aspect of 100 gives
  // sqrt(1.2), about 1.095, and -100 its reciprocal.
  const double squeeze = std::pow(1 + std::abs(sliders.aspect) * 0.002, sliders.aspect < 0 ? -0.5 : 0.5);
  const double scale = sliders.scale * 0.01;
  const double offsetUnit = 0.9 / (SettingScale(Setting::kPerspectiveX) * 100);
  // The vertical offset is negated because v grows downward, so a positive one raises the picture.
  const dng_matrix_3by3 framing(scale / squeeze, 0, offsetUnit * sliders.offsetX * std::max(aspect, 1.0),       //
                                0, scale * squeeze, -offsetUnit * sliders.offsetY * std::max(1 / aspect, 1.0),  //
                                0, 0, 1);
  // Read from the right: the turn comes first, then the tilt, and the framing last, so that scale
  // and offsets act on the tilted picture and do not change the tilt.
  return Invert(toUnitCircle) * framing * Keystone(sliders, focalLength) * Rotation(turn) * toUnitCircle;
}

// Whole coordinates are pixel centres, so the unit square begins half a pixel before the first
// one: a width of 100 from 0 runs from -0.5 to 99.5.
dng_matrix UnitSquareToPixels(const dng_rect& rect) {
  return dng_matrix_3by3(rect.W(), 0, rect.l - 0.5, 0, rect.H(), rect.t - 0.5, 0, 0, 1);
}

class zv_perspective_transform final : public zv_warp_transform {
 public:
  zv_perspective_transform(const zv_negative& negative, const zv_adjust_params& adjust)
      : zv_warp_transform(negative.DefaultCropAspectRatio()),
        fSliders(adjust),
        fTrulineMode(adjust.ValueOrNeutral(Setting::kPerspectiveTruline)),
        fTruline(adjust.fTruline),
        fFocalLength(FocalLengthOf(negative, adjust)),
        fForward(SliderMatrix(fSliders, negative, fFocalLength.fMillimetres) * fTruline.GetTransform(fTrulineMode)),
        fInverse(Invert(fForward)) {
    // The inverse without its depth row, inverted again. It gives the output point from a source
    // point already divided by its depth, which is what WarpPoint needs once the depth is held at
    // a bound.
    dng_matrix affine = fInverse;
    affine[2][0] = affine[2][1] = 0;
    affine[2][2] = 1;
    fFallback = Invert(affine);
  }

  std::unique_ptr<zv_warp_transform> Clone() const override {
    return std::make_unique<zv_perspective_transform>(*this);
  }

  bool IsSame(const zv_warp_transform& other) const override {
    const auto* same = dynamic_cast<const zv_perspective_transform*>(&other);
    return same && fSliders == same->fSliders && fTrulineMode == same->fTrulineMode && fTruline == same->fTruline &&
           fFocalLength == same->fFocalLength;
  }

  void Fingerprint(dng_stream& stream) const override {
    stream.PutText("pers");
    // The binding has to name every field of Sliders, so a new slider does not compile until it is
    // added here.
    const auto& [vertical, horizontal, rotate, scale, aspect, offsetX, offsetY] = fSliders;
    for (const int32_t value : {vertical, horizontal, rotate, scale, aspect, offsetX, offsetY}) stream.Put_int32(value);
    fTruline.AddTransformDigest(stream, fTrulineMode);
    // The caches of warped images and polygons know a warp by these bytes alone, and the focal length tilts the
    // picture as much as the sliders do.
    fFocalLength.Fingerprint(stream);
  }

  Point WarpPoint(Point point) const override {
    // Beyond a bound the result is the exact inverse of UnwarpPoint, whose own depth is the
    // reciprocal and is clamped too: a depth of 20 here is 0.05 there, held at 0.1. This works
    // because kLeastDepth and kGreatestDepth are reciprocals; keep them so.
    const double depth = DepthOf(fForward, point);
    if (depth > kGreatestDepth) return MapLinearPart(fFallback, 1 / kGreatestDepth * point);
    if (depth < kLeastDepth) return MapLinearPart(fFallback, 1 / kLeastDepth * point);
    return Project(fForward, point);
  }

  Point UnwarpPoint(Point point) const override { return Project(fInverse, point); }

  // Only a plain enlargement about the centre is known to keep the frame covered. A scale of 120
  // alone matches and gives false; 80 is compared with 100 and gives true. Any Truline mode counts
  // as uncovering, whatever its matrix.
  bool MayUncover() const override {
    Sliders enlargement;
    enlargement.scale = std::max(fSliders.scale, kNeutralScale);
    return fSliders != enlargement || fTrulineMode != kTrulineOff;
  }

  void PreparePixelMapping(dng_host&, const zv_warp_grids& grids) override {
    // From output pixels to the unit square, through the inverse warp, and on to source pixels.
    const dng_matrix toSource =
        UnitSquareToPixels(grids.fSrcBounds) * fInverse * Invert(UnitSquareToPixels(grids.fDstBounds));
    const auto row = [&](uint32_t i) {
      return std::array{float(toSource[i][0]), float(toSource[i][1]), float(toSource[i][2])};
    };
    fMap = {row(0), row(1), row(2), float(kLeastDepth), float(kGreatestDepth)};
    fClamp = PixelCentresOf(grids.fSrcClamp);
    // Without an estimate MaxScale and MaxShear keep their earlier values. With one, fClamp must
    // already be set, because EstimateAlongEdges reads it.
    if (!grids.fEstimate) return;
    fMaxScale = 0;
    fMaxShear = {};
    EstimateAtCorners(toSource, grids.fSrcClamp);
    EstimateAlongEdges(toSource, grids.fDstArea);
  }

  double MaxScale() const override { return fMaxScale; }
  Point MaxShear() const override { return fMaxShear; }

  void MapPixelCoordinates(PlaneSet<float, 2> positions, AreaSize size, int32_t) const override {
    gWarpKernels.WarpCoordinatesProjective32(positions, size, fClamp, fMap);
  }

 private:
  /// From one output pixel inward of each of the source's corners.
  void EstimateAtCorners(const dng_matrix& toSource, const dng_rect& source) {
    const dng_matrix toOutput = Invert(toSource);
    for (const Point inward : {Point(1, 1), Point(1, -1), Point(-1, 1), Point(-1, -1)}) {
      const Point corner(inward.v > 0 ? source.t : source.b - 1, inward.h > 0 ? source.l : source.r - 1);
      const Point output = Project(toOutput, corner);
      // One output pixel down or across shows how far the source moves. Movement along the step
      // counts as scale, movement across it as shear.
      const Point down = Project(toSource, output + Point(inward.v, 0)) - corner;
      const Point across = Project(toSource, output + Point(0, inward.h)) - corner;
      fMaxScale = std::max({fMaxScale, std::abs(down.v), std::abs(across.h)});
      fMaxShear = {std::max(fMaxShear.v, std::abs(across.v)), std::max(fMaxShear.h, std::abs(down.h))};
    }
  }

  void EstimateAlongEdges(const dng_matrix& toSource, const dng_rect& area) {
    // Positions are held to the source's pixel centres, so steps that lie wholly beyond the same
    // side of the picture add nothing to the scale.
    const auto sourceOf = [&](int32_t row, int32_t col) {
      const Point p = Project(toSource, Point(row, col));
      return Point(Clamp(p.v, fClamp.fMin.fY, fClamp.fMax.fY), Clamp(p.h, fClamp.fMin.fX, fClamp.fMax.fX));
    };
    for (const int32_t col : {area.l, area.r - 1}) {
      for (int32_t row = area.t + 1; row < area.b; ++row) {
        fMaxScale = std::max(fMaxScale, std::abs(sourceOf(row, col).v - sourceOf(row - 1, col).v));
      }
    }
    for (const int32_t row : {area.t, area.b - 1}) {
      for (int32_t col = area.l + 1; col < area.r; ++col) {
        fMaxScale = std::max(fMaxScale, std::abs(sourceOf(row, col).h - sourceOf(row, col - 1).h));
      }
    }
  }

  // The order of declaration matters: fForward is computed from the sliders, Truline and the focal
  // length, and fInverse from fForward.
  Sliders fSliders;
  uint32_t fTrulineMode;
  zv_truline_params fTruline;
  FocalLength fFocalLength;
  dng_matrix fForward;
  dng_matrix fInverse;
  dng_matrix fFallback;  ///< Affine; for points too near the horizon.

  ProjectiveMap fMap;
  WarpBounds fClamp;
  double fMaxScale = 1;
  Point fMaxShear;
};

}  // namespace

std::unique_ptr<zv_warp_transform> MakePerspectiveTransform(const zv_negative& negative, const zv_params& params) {
  const zv_adjust_params& adjust = params.fAdjust;
  // Truline is asked with its current mode, since its matrix depends on it.
  if (Sliders(adjust) == Sliders() && adjust.fTruline.IsIdentity(adjust.ValueOrNeutral(Setting::kPerspectiveTruline))) {
    return nullptr;
  }
  return std::make_unique<zv_perspective_transform>(negative, adjust);
}
