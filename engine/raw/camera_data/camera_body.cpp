/*
 * Finds the row of a camera body, by code or by model name, and answers questions about its sensor
 * from it. The questions by name go through FindCameraBodyOfModel, which tries the name's code in
 * the makes' tables before it tries the name as text. An unknown body gets a neutral answer:
 * default flaws, an empty span or no density.
 */
#include "raw/camera_data/camera_body.h"

#include <algorithm>
#include <cmath>

#include "foundation/core/errors.h"
#include "foundation/text/string.h"
#include "raw/camera_data/canon_bodies.h"
#include "raw/camera_data/contax_bodies.h"
#include "raw/camera_data/epson_bodies.h"
#include "raw/camera_data/fujifilm_bodies.h"
#include "raw/camera_data/hasselblad_bodies.h"
#include "raw/camera_data/kodak_bodies.h"
#include "raw/camera_data/leaf_bodies.h"
#include "raw/camera_data/leica_bodies.h"
#include "raw/camera_data/mamiya_bodies.h"
#include "raw/camera_data/minolta_bodies.h"
#include "raw/camera_data/nikon_bodies.h"
#include "raw/camera_data/olympus_bodies.h"
#include "raw/camera_data/panasonic_bodies.h"
#include "raw/camera_data/pentax_bodies.h"
#include "raw/camera_data/phase_one_bodies.h"
#include "raw/camera_data/samsung_bodies.h"
#include "raw/camera_data/sony_bodies.h"
#include "raw/camera_data/stand_in_profile.h"
#include "settings/lists/sensor_formats.h"

// Asks the makes in turn and returns the first match, so a code held by two tables would reach
// only the earlier one. The pointer leads into the make's own row; nothing is copied. Hasselblad
// has no line here, as its sensors are found by model name in FindCameraBodyOfModel.
const zv_camera_body* FindCameraBody(uint32_t code) {
  if (const zv_canon_body* canon = FindCanonBody(code)) return &canon->fBody;
  if (const zv_fujifilm_body* fujifilm = FindFujifilmBody(code)) return &fujifilm->fBody;
  if (const zv_minolta_body* minolta = FindMinoltaBody(code)) return &minolta->fBody;
  if (const zv_nikon_body* nikon = FindNikonBody(code)) return &nikon->fBody;
  if (const zv_contax_body* contax = FindContaxBody(code)) return &contax->fBody;
  if (const zv_epson_body* epson = FindEpsonBody(code)) return &epson->fBody;
  if (const zv_kodak_body* kodak = FindKodakBody(code)) return &kodak->fBody;
  if (const zv_leica_body* leica = FindLeicaBody(code)) return &leica->fBody;
  if (const zv_mamiya_body* mamiya = FindMamiyaBody(code)) return &mamiya->fBody;
  if (const zv_leaf_body* leaf = FindLeafBody(code)) return &leaf->fBody;
  if (const zv_phase_one_body* phaseOne = FindPhaseOneBody(code)) return &phaseOne->fBody;
  if (const zv_olympus_body* olympus = FindOlympusBody(code)) return &olympus->fBody;
  if (const zv_panasonic_body* panasonic = FindPanasonicBody(code)) return &panasonic->fBody;
  if (const zv_pentax_body* pentax = FindPentaxBody(code)) return &pentax->fBody;
  if (const zv_samsung_body* samsung = FindSamsungBody(code)) return &samsung->fBody;
  if (const zv_sony_body* sony = FindSonyBody(code)) return &sony->fBody;
  return nullptr;
}

const zv_camera_body* FindCameraBodyOfModel(std::string_view model) {
  // A name whose code no table holds falls through to the two lookups by text.
  if (const zv_camera_body* body = FindCameraBody(CameraCodeOfModel(model))) return body;
  if (const zv_leica_body* leica = FindLeicaBodyOfOtherName(model)) return &leica->fBody;
  if (const zv_hasselblad_sensor* sensor = FindHasselbladSensorOfModel(model)) return &sensor->fBody;
  return nullptr;
}

zv_sensor_flaws CameraSensorFlaws(const dng_string& model) {
  const zv_camera_body* body = FindCameraBodyOfModel(model.View());
  if (!body) return {};
  return {.fHotPixels = body->fHotPixels, .fStripes = body->fStripes, .fBinnedBelow = body->fBinnedBelow};
}

std::span<const double> CameraMeasuredNoise(std::string_view model) {
  const zv_camera_body* body = FindCameraBodyOfModel(model);
  return body ? body->fNoise : std::span<const double>();
}

// Divides the picture's diagonal in pixels by the diagonal of the sensor's format. For 6000 by
// 4000 pixels on a format with a diagonal of 43.27, that is 7211.1 / 43.27, or about 166.7.
std::optional<double> CameraSensorDensity(std::string_view model, int32_t width, int32_t height) {
  const zv_camera_body* body = FindCameraBodyOfModel(model);
  if (!body || !body->fLensSensor) return std::nullopt;
  const LensSensor& sensor = *body->fLensSensor;
  PictureSize size = {sensor.fWidth, sensor.fHeight};
  // A size of 0 by 0 asks for no size in particular and measures the full picture. Any other must
  // match exactly, orientation included: with a full size of 6000 by 4000, asking for 4000 by 6000
  // gives no density unless that is listed among the smaller sizes.
  if (const PictureSize asked = {width, height}; asked != PictureSize{}) {
    const bool isSmaller = std::ranges::find(sensor.fSmaller, asked) != sensor.fSmaller.end();
    if (asked != size && !isSmaller) return std::nullopt;
    size = asked;
  }
  const auto formats = SensorFormatTable();
  const auto format = std::ranges::find(formats, sensor.fFormat, &SensorFormat::fName);
  // A format name that the table lacks is a mistake in the body's row, not an unknown camera, so
  // it is an error rather than an empty answer.
  Require(format != formats.end(), "Bad sensor format.");
  return std::hypot(size.fWidth, size.fHeight) / format->Diagonal();
}
