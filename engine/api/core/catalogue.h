/*
 * Tables fixed at compile time that turn an index into a slider or into a border's group. A
 * slider's index is its place in kAdjustmentCatalogue, and the editor numbers its adjustment
 * thumbnails by the same order, so moving a row renumbers both. The two functions check the index
 * themselves and answer null or nullopt outside their range.
 */
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

#include "stages/frames/frame_styles.h"
#include "velmora/types.h"

/// One of the sliders that the application lists.
struct KvoAdjustmentEntry {
  // Views a string literal in the table, so it needs no owner.
  std::string_view fName;
  Velmora::FQManagerUtils::KvoAdjustments fId;
  Velmora::FQManagerUtils::KVOCORRECTIONSTYPE fGroup;
  double fPreviewStep;  ///< How far its thumbnail pushes it.
};

// Built in a lambda so that the using directive does not leak into the files that include this
// one.
inline constexpr auto kAdjustmentCatalogue = [] {
  using namespace Velmora::FQManagerUtils;
  // The length follows from the rows. Rows of one group need not be adjacent: EFFECTS appears in
  // several places.
  return std::to_array<KvoAdjustmentEntry>({
      {"Clarity", KvoClarity, EFFECTS, -100},
      {"Grain", KvoGrain, EFFECTS, 80},
      {"Sharpen", KvoSharpen, DETAILS, 100},
      {"ReduceNoise", KvoLuminanceNR, DETAILS, 50},
      {"ReduceColorNoise", KvoColorNR, DETAILS, 50},
      {"Defog", KvoDehaze, EFFECTS, 100},
      {"Exposure", KvoExposure, LIGHT, 250},
      {"Contrast", KvoContrast, LIGHT, 100},
      {"Highlights", KvoHighlights, LIGHT, 100},
      {"Shadows", KvoShadows, LIGHT, -100},
      {"Whites", KvoWhites, LIGHT, 100},
      {"Blacks", KvoBlacks, LIGHT, -100},
      {"Temperature", KvoTemperature, COLORS, 85},
      {"Tint", KvoTint, COLORS, 50},
      {"Vibrance", KvoVibrance, COLORS, 100},
      {"Saturation", KvoSaturation, COLORS, 100},
      {"Fade", KvoFade, EFFECTS, 70},
      {"Vignette", KvoVignetteAmount, EFFECTS, 30},
      {"SplitToneHighlights", KvoSplitToneHighlightHue, SPLITTONE, 350},
      {"SplitToneShadows", KvoSplitToneShadowHue, SPLITTONE, 350},
      {"SplitToneBalance", KvoSplitToneBalance, SPLITTONE, 50},
      {"Radial", KvoRadialBlur, BLUR, 0},
      {"Full", KvoBlur, BLUR, 80},
  });
}();

inline constexpr int32_t kLookGroupCount = 7;
// Must match the number of different groups used in the catalogue above.
inline constexpr int32_t kAdjustmentGroupCount = 6;
// One for each value that BorderGroupOf can return.
inline constexpr int32_t kBorderGroupCount = 3;
inline constexpr int32_t kBorderCount = kFrameStyleCount;

constexpr const KvoAdjustmentEntry* AdjustmentAt(int32_t index) {
  // Index 22 gives "Full", the last row; -1 and 23 give null.
  return index >= 0 && size_t(index) < kAdjustmentCatalogue.size() ? &kAdjustmentCatalogue[index] : nullptr;
}

constexpr std::optional<Velmora::FQManagerUtils::KVOBORDERSTYPE> BorderGroupOf(int32_t index) {
  using namespace Velmora::FQManagerUtils;
  // Each constant is the first index of its group, so 13 is BASIC, 14 to 20 are EDGES and 21
  // starts FRAMES.
  constexpr int32_t kFirstEdge = 14;
  constexpr int32_t kFirstFrame = 21;
  if (index < 0 || index >= kBorderCount) return std::nullopt;
  return index < kFirstEdge ? BASIC : index < kFirstFrame ? EDGES : FRAMES;
}
