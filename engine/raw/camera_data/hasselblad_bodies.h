#pragma once

// What the Hasselblad reader knows of each of its sensors: the part that every make's row holds, and Hasselblad's own
// fields. One row per sensor, in hasselblad_bodies.cpp, keyed not by camera code but by the sensor's number, which the
// camera's maker note gives (its tag 17, else the calibration block): the backs and cameras of one sensor name
// themselves in many ways, and the reader names the picture after its sensor and cover glass ("Hasselblad
// 39-Coated"), a name that finds the row again, for a DNG too. Hasselblad's bodies built on Sony's are Sony's rows.

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

#include "foundation/core/rect.h"
#include "raw/camera_data/camera_body.h"
#include "raw/camera_data/profile_rows.h"

/// The colour matrix (camera from XYZ) that a file which gives none gets, and that some sensors' profile takes.
inline constexpr Matrix3by3Values kHasselbladDefaultMatrix = {0.5656, -0.0659, -0.0346, -0.3923, 1.2306,
                                                              0.1791, -0.1602, 0.3509,  0.5442};

/// Where a sensor read out in tiles has the borders of its tiles, which an adaptive stitch evens.
struct HasselbladTiles {
  int32_t fColumn = 0;
  int32_t fRow = 0;      ///< 0 where the tiles lie side by side only.
  double fMaxLevel = 0;  ///< The highest level measured, of the full range.
};

struct zv_hasselblad_sensor {
  uint32_t fSensor = 0;      ///< The number of the maker note.
  std::string_view fSuffix;  ///< Added to the file's unique model unless it ends with it: "-39".
  std::string_view fName;    ///< The picture's model, before its cover glass: "Hasselblad 39".
  /// Only the green split: the colours are the matrices below, and the pitch is the reader's alone, which writes it as
  /// the focal-plane resolution of a raw file that gives none; a DNG of the sensor keeps what it gives.
  zv_camera_body fBody;

  double fPitch = 0;  ///< In micrometres.
  /// The matrix of the "Matrix" profile behind a coated cover glass and behind another; null where none was measured.
  const Matrix3by3Values* fCoatedMatrix = nullptr;
  const Matrix3by3Values* fUncoatedMatrix = nullptr;
  std::optional<dng_rect> fSensorCrop;  ///< The area of the raw data that is kept, whatever the default crop says.
  bool fGainSetsExposure = false;       ///< The calibration's exposure gain moves the baseline exposure.
  /// A sensor read out through two channels: the column where its halves meet, and the first column of its noise
  /// strip that lies in the dark. 0 for a sensor of one channel.
  int32_t fSeamColumn = 0;
  int32_t fDarkColumn = 0;
  std::optional<HasselbladTiles> fTiles;
};

/// Null for a number that no row has.
const zv_hasselblad_sensor* FindHasselbladSensor(uint32_t sensor);

/// The row of the sensor that `model` names as the reader names a picture behind a coated glass or another
/// ("Hasselblad 39-Coated", "Hasselblad 39-Uncoated"), with case folded; null for any other name, that of the fifth
/// coating ("-Coated5") among them.
const zv_hasselblad_sensor* FindHasselbladSensorOfModel(std::string_view model);

/// Whether the camera of this EXIF model, which its sensor's number does not tell apart, takes the full 16 bits for its
/// white, the difference to the level that it gives going to the baseline exposure, in place of 0.96 of that level.
bool HasFullRangeWhite(std::string_view exifModel);

std::span<const zv_hasselblad_sensor> HasselbladSensors();
