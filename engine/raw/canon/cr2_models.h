#pragma once

// What differs between the camera models that write CR2 files, keyed by camera code.

#include <cstdint>
#include <optional>
#include <span>

#include "raw/canon/stripe_repacker.h"
#include "raw/canon/ycc_to_rgb.h"
#include "raw/kit/code_set.h"

struct CanonSize {
  uint32_t fWidth = 0;
  uint32_t fHeight = 0;

  bool operator==(const CanonSize&) const = default;
};

struct CR2Geometry {
  camera::CodeSet fCodes;
  uint32_t fHeight;
  uint32_t fWidth;
  uint32_t fComponents;  ///< Of the lossless JPEG frame of a full-size raw.
  uint32_t fBits;
  uint32_t fSlices;  ///< Full slices; 0 for none.
  uint32_t fSliceWidth;
  CanonSize fSmall;  ///< Zero where the model writes no such size.
  CanonSize fMedium;
};

/// Null for a code that writes no CR2 files.
const CR2Geometry* FindCR2Geometry(uint32_t code);

/// Some models store a frame of other proportions that holds the same samples.
std::optional<CanonSize> ReinterpretedCR2Frame(uint32_t code, CanonSize stored);

/// How the default crop of a full-size raw is found.
enum class CR2Crop {
  kFixed,
  kSensor,        ///< From the maker note's sensor border.
  kStrictSensor,  ///< The same, and the border must lie past the active area's top-left corner.
};

inline constexpr int32_t kKeepEdge = -1;

struct CR2Layout {
  camera::CodeSet fCodes;
  int32_t fTop;
  int32_t fLeft;
  int32_t fBottom;  ///< kKeepEdge for the frame's own.
  int32_t fRight;
  CR2Crop fCrop;
  uint32_t fCropH = 0;  ///< Origin and size of a fixed crop.
  uint32_t fCropV = 0;
  uint32_t fCropWidth = 0;
  uint32_t fCropHeight = 0;
};

const CR2Layout* FindCR2Layout(uint32_t code);

/// Of a small or medium raw.
struct CR2SmallRaw {
  camera::CodeSet fCodes;
  bool fMedium;
  CanonSliceLayout fSlices;
  CanonYCCMode fMode;
  bool fChromaRowBlend;
  double fNoiseFactor;
  CanonSize fReference;  ///< The full size that the noise scale compares with; zero for a scale of 1.
};

const CR2SmallRaw* FindCR2SmallRaw(uint32_t code, bool medium);

/// The red and blue levels over green of daylight, that a camera of the model records; null for models without.
struct CanonDaylight {
  double fRed;
  double fBlue;
};
std::optional<CanonDaylight> CR2ReferenceDaylight(uint32_t code);

/// A white level for each ISO speed, rising.
struct CanonISOWhite {
  uint32_t fISO;
  uint32_t fWhite;
};

enum class CR2WhiteTable { kT4, kT4s, kT5, kT5s, kT13, kT13s, kT19, kT19s, kT20, kT20s, kT27s };

std::span<const CanonISOWhite> CR2WhiteLevels(CR2WhiteTable table);

/// The white of the ISO speed in the table; raises kErrorBadFormat for one that the table lacks.
uint32_t CR2WhiteAt(CR2WhiteTable table, uint32_t iso);

/// How the black level of a full-size raw is found.
enum class CR2Black { kMakerNote, kLeftColumnsMean, kRowDeltas, kNone };
CR2Black FindCR2Black(uint32_t code);
