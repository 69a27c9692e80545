#pragma once

// What the Pentax reader knows of each body that it reads: the part that every make's row holds, and Pentax's own
// fields. One row per body, keyed by its camera code, in pentax_bodies.cpp; Samsung's GX-1S and GX-1L are Pentax's.

#include <array>
#include <cstdint>
#include <span>
#include <string_view>

#include "raw/camera_data/camera_body.h"

/// The sensor's area that holds the picture, for raw data of a width. An edge of 0 below or to the right is the raw
/// data's own.
struct PentaxArea {
  uint32_t fWidth = 0;  ///< 0 for any width.
  int32_t fTop = 0;
  int32_t fLeft = 0;
  int32_t fBottom = 0;
  int32_t fRight = 0;
};

/// From this ISO speed on, the pictures are darker than metered by this many stops.
struct PentaxISOStep {
  uint32_t fFromISO = 0;
  double fStops = 0;
};

enum class PentaxWhite : uint8_t {
  k4095,
  kEstimated,           ///< From the picture's brightest values.
  kRecordedBelow16315,  ///< The maker note's, where it gives one below 16315; else 16315.
  kRecordedBelow4095,   ///< The same below 4095.
  kRecordedOr16383,     ///< The maker note's, or 16383 where it gives none.
};

struct zv_pentax_body {
  uint32_t fCode = kNoCameraCode;
  std::string_view fMake = "Pentax";
  std::string_view fModel;  ///< Without the make: "K-70".
  zv_camera_body fBody;

  std::array<PentaxArea, 2> fActive = {};  ///< The first whose width is 0 or the raw data's.
  int32_t fBottomMargin = 0;               ///< Rows below the area that hold no picture.
  uint32_t fBits = 12;
  uint32_t fPhase = 1;                         ///< Of the Bayer mosaic.
  bool fDynamicRangeStop = false;              ///< Its dynamic-range setting darkens the pictures by a stop.
  std::array<PentaxISOStep, 2> fHighISO = {};  ///< The first step that the shot's ISO speed reaches applies.
  bool fGreyNeutralIsBalanced = false;         ///< A grey as-shot neutral means that the balance is in the data.
  PentaxWhite fWhite = PentaxWhite::k4095;
  bool fSamplesIn16Bits = false;        ///< Every frame's samples are 16-bit words whatever the directory says.
  bool fUncompressedIn16Bits = false;   ///< The same for uncompressed frames.
  bool fPacked12 = false;               ///< Uncompressed frames are 12-bit samples packed two to three bytes.
  bool fIgnoresCompressionTag = false;  ///< Its data are uncompressed whatever the directory says.
};

/// Null for a code that the Pentax reader does not read.
const zv_pentax_body* FindPentaxBody(uint32_t code);

std::span<const zv_pentax_body> PentaxBodies();
