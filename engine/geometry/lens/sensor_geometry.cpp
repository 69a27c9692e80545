/*
 * Works out how many pixels of a picture fall on a millimetre of its sensor, then uses that to lay
 * a lens model over an area in pixels. The density is gathered with the picture's scales into a
 * resolution info, from which the sensor geometry derives the focal length in units of the area's
 * larger side. The lens model geometry uses that figure to supply or convert the profile's focal
 * lengths. An unknown density travels as (0, 0) and makes the sensor geometry null; the lens model
 * then relies on the profile's own focal lengths.
 */
#include "geometry/lens/sensor_geometry.h"

#include <cmath>

#include "foundation/core/errors.h"
#include "foundation/core/scalar.h"
#include "foundation/streams/stream.h"
#include "geometry/lens/lens_profile_manager.h"
#include "metadata/records/exif.h"
#include "negative/engine_negative.h"

namespace {

const double kFullFrameDiagonal = std::hypot(24.0, 36.0);
constexpr double kTableTolerance = 1.03;

/// Millimetres per unit of the EXIF focal-plane resolution; 0 for an unknown unit.
double UnitToMillimetres(uint32_t unit) {
  switch (unit) {
    case 2: return 1 / 25.4;
    case 3: return 0.1;
    case 4: return 1;
    case 5: return 1000;
    default: return 0;
  }
}

// Tests the ratio both ways, so the order of a and b does not matter. At 1.03, 250 against 244
// passes as equal (limit 251.3), while 250 against 240 differs (limit 247.2).
bool DiffersBy(double a, double b, double ratio) { return a > b * ratio || b > a * ratio; }

}  // namespace

dng_point_real64 SensorPixelsPerMM(const zv_negative& negative) {
  const dng_exif& exif = negative.ExifRecord();
  dng_point_real64 candidate;
  const double factor = UnitToMillimetres(exif.fFocalPlaneResolutionUnit);
  const dng_image* image = negative.Stage3Image();
  if (exif.fFocalPlaneXResolution.d != 0 && exif.fFocalPlaneYResolution.d != 0 && factor > 0) {
    candidate = {exif.fFocalPlaneYResolution.As_real64() * factor, exif.fFocalPlaneXResolution.As_real64() * factor};
  } else if (exif.fFocalLength.d != 0 && exif.fFocalLength.As_real64() > 0 && exif.fFocalLengthIn35mmFilm != 0 &&
             image) {
    // Estimates the density from the two focal lengths: 75 mm equivalent over 50 mm real is a crop
    // of 1.5, so the sensor's diagonal is 43.27 / 1.5 = 28.84 mm. A 6000 x 4000 picture has a
    // diagonal of 7211 pixels, giving 250 per millimetre. Dividing by s first restores the size of
    // the camera's full image.
    const double s = negative.LevelToOriginalScale(0), p = negative.PixelAspectRatio();
    const double diagonalPixels = std::hypot(p * image->Width() / s, image->Height() / s);
    const double crop = exif.fFocalLengthIn35mmFilm / exif.fFocalLength.As_real64();
    const double density = diagonalPixels / (kFullFrameDiagonal / crop);
    candidate = {density, density};
  }

  bool preferTable = false;
  const dng_point_real64 table = zv_lens_profile_manager::IsInitialized()
                                     ? zv_lens_profile_manager::Get().LookupSensorResolution(negative, preferTable)
                                     : dng_point_real64();
  const bool tableUsable = table.v > 0 && table.h > 0;
  if (candidate.v > 0 && candidate.h > 0) {
    // A usable table entry wins when it is preferred or when either axis is more than 3% away;
    // otherwise the picture's own figure stands.
    if (tableUsable && (preferTable || DiffersBy(candidate.h, table.h, kTableTolerance) ||
                        DiffersBy(candidate.v, table.v, kTableTolerance))) {
      return table;
    }
    return candidate;
  }
  return tableUsable ? table : dng_point_real64();
}

zv_negative_resolution_info::zv_negative_resolution_info(const zv_negative& negative) {
  const dng_point_real64 density = SensorPixelsPerMM(negative);
  fDensityV = density.v;
  fDensityH = density.h;
  fDefaultScaleV = negative.DefaultScaleV().As_real64();
  fDefaultScaleH = negative.DefaultScaleH().As_real64();
  fPixelAspectRatio = negative.PixelAspectRatio();
  fLevelScale = negative.LevelToOriginalScale(0);
  if (const dng_image* image = negative.Stage3Image()) {
    fBounds = image->Bounds();
    fHeight = fBounds.H();
    fWidth = fBounds.W();
  }
}

// Writes each field in a fixed order, so a changed order changes the fingerprint. A new field that
// affects the geometry has to be written too, or differing infos would give equal bytes.
void zv_negative_resolution_info::Fingerprint(dng_stream& stream) const {
  stream.PutText("zv_negative_resolution_info");
  stream.Put_real64(fDensityH);
  stream.Put_real64(fDensityV);
  for (const int32_t side : {fBounds.t, fBounds.l, fBounds.b, fBounds.r}) stream.Put_uint32(uint32_t(side));
  for (const double value : {fWidth, fHeight, fDefaultScaleH, fDefaultScaleV, fPixelAspectRatio, fLevelScale}) {
    stream.Put_real64(value);
  }
}

std::unique_ptr<zv_sensor_geometry> MakeSensorGeometry(const zv_negative_resolution_info& info, const dng_rect& area,
                                                       double focalLength) {
  // Written as positive tests so that a NaN fails too. A focal length of 0 passes and yields a
  // normalized focal length of 0, which the lens model treats as unknown.
  const bool usable = info.fDensityV > 0 && info.fDensityH > 0 && info.fBounds.t < info.fBounds.b &&
                      info.fBounds.l < info.fBounds.r && info.fWidth > 1 && info.fHeight > 1 &&
                      info.fDefaultScaleV > 0 && info.fDefaultScaleH > 0 && info.fPixelAspectRatio > 0 &&
                      info.fLevelScale > 0 && focalLength >= 0 && area.t < area.b && area.l < area.r;
  if (!usable) return nullptr;
  auto g = std::make_unique<zv_sensor_geometry>();
  const double aw = area.W(), ah = area.H();
  g->fLargerDimension = std::max(aw, ah);
  g->fDiagonal = std::hypot(aw, ah);
  double widthFraction = aw / info.fWidth, heightFraction = ah / info.fHeight;
  // An area smaller on both sides counts as a reduced copy, not as a crop, and one fraction keeps
  // its pixels in proportion. With a 6000 x 4000 picture at 250 per millimetre and unit scales, a
  // 3000 x 2000 area gets density 125 and still measures 24 x 16 mm.
  if (widthFraction < 1 && heightFraction < 1) widthFraction = heightFraction = std::max(widthFraction, heightFraction);
  g->fAreaDensityV = info.fLevelScale * info.fDensityV / info.fDefaultScaleV * heightFraction;
  g->fAreaDensityH = info.fLevelScale * info.fDensityH / info.fDefaultScaleH * widthFraction;
  const double heightMM = ah / g->fAreaDensityV, widthMM = aw / g->fAreaDensityH;
  g->fDiagonalMM = std::hypot(std::max(widthMM, 0.0), std::max(heightMM, 0.0));
  if (!(g->fDiagonalMM > 0)) return nullptr;
  g->fDiagonalDensity = g->fDiagonal / g->fDiagonalMM;
  g->fCropFactor = kFullFrameDiagonal / g->fDiagonalMM;
  g->fFocalLength = focalLength;
  g->fFocalLengthPixels = g->fDiagonalDensity * focalLength;
  // For 50 mm at 250 pixels per millimetre on a side of 6000 pixels this is 12500 / 6000 = 2.083.
  g->fNormalizedFocalLength = g->fFocalLengthPixels / g->fLargerDimension;
  return g;
}

std::unique_ptr<zv_sensor_geometry> MakeSensorGeometryForNegative(const zv_negative& negative) {
  try {
    const dng_image* image = negative.Stage3Image();
    if (!image) return nullptr;
    const zv_negative_resolution_info info(negative);
    return MakeSensorGeometry(info, image->Bounds(), negative.FocalLength().As_real64());
  } catch (const dng_exception&) {
    return nullptr;
  }
}

std::unique_ptr<zv_lens_model_geometry> MakeLensModelGeometry(const zv_negative_resolution_info& info,
                                                              const zv_lens_profile_info& profile,
                                                              const zv_lens_profile_common& model, const dng_rect& area,
                                                              double focalLength) {
  if (!(area.t < area.b && area.l < area.r)) return nullptr;
  auto m = std::make_unique<zv_lens_model_geometry>();
  const double aw = area.W(), ah = area.H(), larger = std::max(aw, ah);
  m->fArea = dng_rect_real64(area);
  // The centre is a fraction between the first and last pixel, hence the -1: 0.5 on a width of
  // 6000 starting at 0 gives 2999.5. Clamping keeps it inside the area.
  m->fCenterX = Clamp01(model.fImageXCenter) * (area.r - 1 - area.l) + area.l;
  m->fCenterY = Clamp01(model.fImageYCenter) * (area.b - 1 - area.t) + area.t;
  m->fLargestDistanceX = std::max(std::abs(area.l - m->fCenterX), std::abs(area.r - 1 - m->fCenterX));
  m->fLargestDistanceY = std::max(std::abs(area.t - m->fCenterY), std::abs(area.b - 1 - m->fCenterY));
  m->fPixelAspectRatio = info.fPixelAspectRatio > 0 ? info.fPixelAspectRatio : 1;

  const auto g = MakeSensorGeometry(info, area, focalLength);
  const double n = g ? g->fNormalizedFocalLength : 0;
  double fx = model.fFocalLengthX, fy = model.fFocalLengthY;
  constexpr double kSmallest = 0.0001;
  if (n > kSmallest) {
    // A profile without focal lengths takes the picture's. If it also lacks an image size, its
    // format factor sets a lower limit: 50 mm at factor 1.5 gives 50 * 1.5 / 36 = 2.083.
    if (fx <= kSmallest || fy <= kSmallest) {
      fx = fy = n;
      if (profile.HasNoImageSize() && profile.fSensorFormatFactor > 0 && focalLength > 0) {
        fx = fy = std::max(n, focalLength * profile.fSensorFormatFactor / 36);
      }
    } else if (g->fCropFactor > 0 && profile.fSensorFormatFactor > 0 &&
               g->fCropFactor / profile.fSensorFormatFactor > 1.05) {
      // The picture's sensor is smaller than the profile's: its focal lengths are in units of a smaller side.
      if (!profile.HasNoImageSize()) {
        const double pw = profile.fImageWidth, pl = profile.fImageLength;
        // Converts through millimetres. A 6000 x 4000 profile of factor 1 has 166.7 pixels per
        // millimetre, so fx = 1.389 means 50 mm; at 250 pixels per millimetre on a side of 6000
        // that becomes 2.083. fy is scaled by the same ratio, before fx is overwritten.
        const double density = std::hypot(pw, pl) * profile.fSensorFormatFactor / kFullFrameDiagonal;
        const double scaled = std::max(pw, pl) * fx / density * g->fDiagonalDensity / larger;
        fy *= scaled / fx;
        fx = scaled;
      } else {
        fy = fy * n / fx;
        fx = n;
      }
    }
  }
  // The focal lengths are divisors below, so a model still without them gives no geometry.
  if (fx < kSmallest || fy < kSmallest) return nullptr;
  m->fFocalLengthXPixels = larger * fx;
  m->fFocalLengthYPixels = larger * fy;
  // The larger side is the unit of both focal lengths, so the other axis is converted to its own
  // pixels. With an aspect ratio of 2 on a wide area, equal focal lengths of 4000 become 4000
  // across and 8000 down. A square area takes the first branch.
  if (larger == aw) {
    m->fFocalLengthYPixels *= m->fPixelAspectRatio;
  } else {
    m->fFocalLengthXPixels /= m->fPixelAspectRatio;
  }
  m->fLargestNormalizedX = m->fLargestDistanceX / m->fFocalLengthXPixels;
  m->fLargestNormalizedY = m->fLargestDistanceY / m->fFocalLengthYPixels;
  m->fLargestRadius = std::hypot(m->fLargestDistanceX * m->fPixelAspectRatio, m->fLargestDistanceY);
  m->fLargestRadiusSquared = Square(m->fLargestRadius);
  m->fLargestNormalizedRadius = std::hypot(m->fLargestNormalizedX, m->fLargestNormalizedY);
  m->fLargestNormalizedRadiusSquared = Square(m->fLargestNormalizedRadius);
  return m;
}

// Carries over just the placement; other members keep the struct's defaults, so the lens's
// remaining terms must come from the original model.
zv_lens_profile_common zv_lens_model_geometry::AsPixelModel() const {
  return {.fFocalLengthX = fFocalLengthXPixels,
          .fFocalLengthY = fFocalLengthYPixels,
          .fImageXCenter = fCenterX,
          .fImageYCenter = fCenterY,
          .fResidualMeanError = -1,
          .fResidualStandardDeviation = -1};
}
