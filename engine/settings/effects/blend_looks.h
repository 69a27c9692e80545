#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "settings/frames/frame_description.h"

class dng_string_list;

enum class BlendMode : int32_t {
  kMultiply,
  kScreen,
  kOverlay,
  kDarken,
  kLighten,
  kSoftLight,
  kDifference,
  kColorBurn,
  kColorDodge,
  kNone
};

enum class BlendPattern : int32_t {
  kOverlay,  ///< Stretched over the placement.
  kTiled,    ///< Scaled to `fBaseScale` times the placement, and repeated.
};

/// A texture that is laid over the picture.
struct BlendLookParam {
  BlendPattern fPattern = BlendPattern::kOverlay;
  frameParamRect fRect{.bottom_right = {{1}, {1}}};
  BlendMode fProcessType = BlendMode::kMultiply;
  std::string fImage{};  ///< Within the engine's resources; one word.
  float fAlpha = 1;
  float fBaseScale = 1;

  bool operator==(const BlendLookParam&) const = default;
};

struct BlendLookParamList {
  bool fSpecified = false;
  std::vector<BlendLookParam> fEntries;  ///< In the order in which they are applied.
  int32_t fIndex = -1;                   ///< Of the look that they came from.
  float fAmount = 0;

  void Reset() { *this = {}; }
  void Append(BlendLookParam entry);

  /// "BlendLooksInfo". Parsing drops what it cannot use, such as a name that would lead out of the resources.
  void WriteText(dng_string_list& lines) const;
  void ParseText(const dng_string_list& lines);

  bool operator==(const BlendLookParamList&) const = default;
};
