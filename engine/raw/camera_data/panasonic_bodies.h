#pragma once

// What the Panasonic reader knows of each body, Panasonic's own and the Leica bodies that Panasonic makes: the part
// that every make's row holds, and the reader's own fields. One row per body, keyed by its camera code, in
// panasonic_bodies.cpp.

#include <algorithm>
#include <array>
#include <cstdint>
#include <span>
#include <string_view>

#include "raw/camera_data/camera_body.h"

/// A sensor width and the heights that a model writes with it.
struct PanasonicSensorSize {
  uint32_t fWidth = 0;
  uint32_t fLowest = 0;
  uint32_t fHighest = 0;
};

inline constexpr int32_t kKeptEdge = -1;  ///< An edge that a rule leaves as it is.

/// What a model does with the sensor sizes that a rule names: every rule that names the size applies, in order.
struct PanasonicSizeRule {
  static constexpr uint32_t kAnyWidth = 0;

  uint32_t fWidth = kAnyWidth;
  bool fOrWider = false;
  std::array<uint32_t, 3> fHeights{};  ///< None names every height.
  /// The trim's top, left, bottom and right, of which kKeptEdge keeps the edge. An edge beyond the sensor stops at it.
  std::array<int32_t, 4> fTrim{kKeptEdge, kKeptEdge, kKeptEdge, kKeptEdge};
  std::array<int32_t, 4> fBorderShift{};  ///< Added to the border's top, left, bottom and right.
  int32_t fPhase = kKeptEdge;             ///< kKeptEdge keeps the body's.

  constexpr bool NamesWidth(uint32_t w) const {
    return fWidth != kAnyWidth && (w == fWidth || (fOrWider && w > fWidth));
  }
  constexpr bool Names(uint32_t w, uint32_t h) const {
    const bool width = fWidth == kAnyWidth || NamesWidth(w);
    return width && (fHeights[0] == 0 || std::ranges::find(fHeights, h) != fHeights.end());
  }
};

struct PanasonicPhase {
  uint32_t fValue = 0;
  bool fFromPattern = false;  ///< The CFA pattern's phase, `fValue` where the file gives none it knows.
};

enum PanasonicLayoutFlags : uint32_t {
  kUserCrop = 1,           ///< The maker's crop becomes the default user crop.
  kPacked12 = 1 << 1,      ///< 12-bit samples two to three bytes.
  kFixedCrop = 1 << 2,     ///< A crop by the model's numbers, not by the border.
  kAnyBorder = 1 << 3,     ///< An empty border does not refuse the file.
  kListedWidths = 1 << 4,  ///< A width that no rule names refuses the file.
};

/// A white level for the ISO speeds from `fFromISO` to `fToISO`, both included.
struct PanasonicISOWhite {
  uint32_t fFromISO = 0;
  uint32_t fToISO = 0;  ///< 0 for a step that is not there.
  uint32_t fWhite = 0;
};

/// A change of baseline exposure, in stops, for the ISO speeds from `fFromISO` to `fToISO`, both included.
struct PanasonicISOStops {
  uint32_t fFromISO = 0;
  uint32_t fToISO = 0;  ///< 0 for a step that is not there.
  double fStops = 0;
};

/// The full scale of the 12-bit data, and the white that the camera's neutral lowers from it.
inline constexpr uint32_t kFullWhite = 4095;
inline constexpr uint32_t kScaledWhite = 0;

struct zv_panasonic_body {
  uint32_t fCode = kNoCameraCode;
  std::string_view fMake = "Panasonic";
  std::string_view fModel;  ///< Without the make: "DMC-G5".
  zv_camera_body fBody;

  /// The early models write only these sizes; where the first width is 0, a model writes any.
  std::array<PanasonicSensorSize, 2> fOnlySizes = {};
  PanasonicPhase fPhase;
  std::span<const PanasonicSizeRule> fRules;
  uint32_t fLayout = 0;  ///< PanasonicLayoutFlags.
  int32_t fCropTopShift = 0;

  bool fOlder = false;             ///< Its data are the directory's own, or packed 12-bit; no raw format is asked.
  bool fFlatBlack = false;         ///< Of the classic coding: one black level, not the maker note's four.
  bool fFixesBadPixels = true;     ///< Its zero pixels are bad ones, mended at once.
  bool fWhiteFromMaximum = false;  ///< The white is the largest sample, up to 4000.
  /// The first step that holds the ISO speed decides; kScaledWhite, there or in `fWhite`, is the neutral's scale.
  std::array<PanasonicISOWhite, 3> fWhites = {};
  uint32_t fWhite = kScaledWhite;
  std::array<PanasonicISOStops, 2> fBaseline = {};  ///< The first step that holds the ISO speed decides.
  bool fBaselineFromLevels = false;                 ///< The change follows the maker note's three levels.

  bool fRecordsUserCrop = false;       ///< Its maker note's crop is a user crop.
  bool fPrefersSecondCrop = false;     ///< The note's second crop, where it is usable and differs, is the one.
  bool fLateralColorFromExif = false;  ///< Without lateral colour in the note, it follows the lens's focal length.
};

/// Null for a code that the Panasonic reader does not read.
const zv_panasonic_body* FindPanasonicBody(uint32_t code);

std::span<const zv_panasonic_body> PanasonicBodies();
