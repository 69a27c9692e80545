#pragma once

// What the Phase One reader knows of each back that it reads: the part that every make's row holds, and Phase One's
// own fields. One row per body, keyed by its camera code, in phase_one_bodies.cpp. Leaf's Credo backs write Phase
// One's files and are read as Phase One's, so they are rows here.

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

#include "raw/camera_data/camera_body.h"

/// The kinds of back whose exposure, levels and corrections the reader treats alike.
enum class PhaseOneGroup { kEarly, kA, kB, kC, kD };

/// Where the picture lies in the raw data, in raw coordinates. All 0: where the file says.
struct PhaseOneArea {
  int32_t fTop = 0;
  int32_t fLeft = 0;
  int32_t fBottom = 0;
  int32_t fRight = 0;
};

/// What a back's raw data are in one of its modes.
struct PhaseOneLine {
  uint32_t fWidth = 0;
  uint32_t fHeight = 0;       ///< The tallest that it writes.
  uint32_t fLeastHeight = 0;  ///< Where it writes a range of heights, the least; 0 where only `fHeight`.
  PhaseOneArea fActiveArea;
  uint32_t fPhase = 1;  ///< Of the Bayer mosaic, before the trim to the active area.
  uint32_t fCropOrigin = 0;
  int32_t fCropAdjustment = 0;  ///< The default crop is the active area grown by this much.
  /// Where the sections of the sensor meet.
  std::span<const int32_t> fRowSeams;
  std::span<const int32_t> fColumnSeams;
};

struct zv_phase_one_body {
  uint32_t fCode = kNoCameraCode;
  std::string_view fMake = "Phase One";
  std::string_view fModel;  ///< Without the make: "H25".
  zv_camera_body fBody;

  PhaseOneGroup fGroup = PhaseOneGroup::kEarly;
  PhaseOneLine fLine;
  std::optional<PhaseOneLine> fBinnedLine;  ///< Of its binned mode, which gives a quarter of the pixels.
  /// The factors of its calibration's colour entry are measured against 1.123 for red and 0.979 for blue.
  bool fScaledColourCalibration = false;
};

/// Null for a code that the Phase One reader does not read.
const zv_phase_one_body* FindPhaseOneBody(uint32_t code);

std::span<const zv_phase_one_body> PhaseOneBodies();

/// The colours of the P25's sensor, which the Mamiya M22 shares, and of the IQ3 100MP Trichromatic, whose shortened
/// name some files give: for the colour table of the models that have no code.
extern const ColourValues kP25Values;
extern const ColourValues kIQ3100TrichromaticValues;
