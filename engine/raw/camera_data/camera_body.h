#pragma once

// What the readers and the stages know of a camera body whatever its make. Each make keeps one row per body, keyed by
// its camera code, in its table (nikon_bodies.cpp, ...), where this part stands beside the make's own fields.
// Pictures that name their camera only by text, DNG files among them, reach the row through the code of that name.

#include <array>
#include <cmath>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <utility>

#include "geometry/lens/sensor_density.h"
#include "negative/tiff/engine_shared.h"
#include "raw/camera_data/colour_table.h"
#include "stages/demosaic/sensor_flaws.h"

class dng_string;

/// A reduced raw format of a camera, told by the widest picture that it gives.
struct ReducedFormat {
  int32_t fWidest = 0;
  double fPitch = 0;
};

/// The distance between the sensor's pixels, in micrometres.
struct SensorPitch {
  double fMicrometers = 0;                     ///< 0 where it is not known.
  bool fReplaces = false;                      ///< The camera's own focal-plane resolution is known to be wrong.
  std::array<ReducedFormat, 2> fReduced = {};  ///< The larger first.
  /// Where the pitch follows the picture's width instead: the sensor's width in micrometres over that width, taken as
  /// at least `fFewestColumns`.
  double fSensorWidth = 0;
  int32_t fFewestColumns = 0;
};

/// From the sensor's size in millimetres and in pixels.
inline double Diagonal(double width, double height, double columns, double rows) {
  return std::hypot(width, height) * 1000 / std::hypot(columns, rows);
}

/// How far the two greens of a Bayer sensor may differ before the demosaic evens them.
struct GreenSplitLimits {
  double fMinRatio = 0;
  double fMaxRatio = 0;
  /// What predicts the ratio: the factors of red over green and of blue over green, and a constant.
  std::optional<std::array<double, 3>> fModel = {};
  uint32_t fUnlimitedFromISO = UINT32_MAX;  ///< From this ISO speed on, the greens are left as they are.
  /// Where the prediction holds only with a lens that reports its focal length: for one that does not, the ratio that
  /// the greens may differ by either way. 0 where it holds with any lens.
  double fMaxRatioForUnknownLens = 0;
};

/// Limits that lie as far below 1 as above it.
constexpr GreenSplitLimits SplitRatio(double maxRatio, uint32_t unlimitedFromISO = UINT32_MAX) {
  return {1 / maxRatio, maxRatio, {}, unlimitedFromISO};
}

/// A size of picture, in pixels.
struct PictureSize {
  int32_t fWidth = 0;
  int32_t fHeight = 0;
  bool operator==(const PictureSize&) const = default;
};

/// A sensor as the lens profiles measure it, where the camera's files give no focal-plane resolution or a wrong one:
/// its format's name in the table of sensor formats, and the size in pixels of the pictures that fill it.
struct LensSensor {
  std::string_view fFormat;
  int32_t fWidth = 0;
  int32_t fHeight = 0;
  /// The sizes of the camera's smaller raw formats, whose pictures fill it too; they measure only pictures of their
  /// own size.
  std::array<PictureSize, 2> fSmaller = {};
};

struct zv_camera_body {
  std::optional<CameraColour> fColour;  ///< Absent where the colour tables do not know the body.
  /// Where the colour tables have no measured matrices of the body, the camera code of the body whose matrices its
  /// pictures borrow, one with as many colour planes: they get them as a profile named "Matrix", which serves only a
  /// picture that brings no profile of its own (`SetStandInProfile`). kNoCameraCode where it borrows none: its pictures
  /// then get no built-in profile, and one that neither brings a profile nor finds one on disk is refused as a camera
  /// whose colours the engine does not know.
  uint32_t fStandIn = kNoCameraCode;
  SensorPitch fPitch;
  std::optional<GreenSplitLimits> fGreenSplit;
  HotPixelKind fHotPixels = HotPixelKind::kUsual;
  std::optional<LensSensor> fLensSensor;
  bool fStripes = false;      ///< It leaves stripes seven columns apart in its mosaic, which the notch filter removes.
  uint32_t fBinnedBelow = 0;  ///< The long side below which a picture was binned, as `zv_sensor_flaws` has it.
  /// The noise measured on the body, as rows of an ISO speed, a scale and an offset (`BuildNoiseTable1`), for the
  /// pictures whose files do not describe theirs; empty where none has been.
  std::span<const double> fNoise;
};

namespace camera {

/// A body of a family: the family's fields, with the body's code, name and the part that every make's row holds.
template <typename Row>
Row Member(Row family, uint32_t code, std::string_view model, zv_camera_body body) {
  family.fCode = code;
  family.fModel = model;
  family.fBody = std::move(body);
  return family;
}

}  // namespace camera

/// Null for a code that no make's table holds, kNoCameraCode among them.
const zv_camera_body* FindCameraBody(uint32_t code);

/// The row of the code whose unique model name is `model`, with case folded, of a body whose DNG files name it so
/// (`zv_leica_body::fOtherNames`), or of the Hasselblad sensor that the name gives (`FindHasselbladSensorOfModel`);
/// null where there is none.
const zv_camera_body* FindCameraBodyOfModel(std::string_view model);

/// The flaws of the sensor of the body whose unique model name is `model`; what the engine's start installs
/// (`InstallSensorFlawsSource`).
zv_sensor_flaws CameraSensorFlaws(const dng_string& model);

/// The noise measured on the body whose unique model name is `model`; what the engine's start installs
/// (`InstallMeasuredNoiseSource`).
std::span<const double> CameraMeasuredNoise(std::string_view model);

/// The sensor density of the body whose unique model name is `model`, in its pictures of a size, for the lens
/// profiles; what the engine's start installs (`InstallSensorDensitySource`).
std::optional<double> CameraSensorDensity(std::string_view model, int32_t width, int32_t height);
