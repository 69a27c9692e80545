// The application's sliders. Most are the setting with the same id; temperature, tint, fade and the full blur borrow
// the ids of settings that the editor does not use.

#pragma once

#include <cstdint>

#include "settings/adjust/white_balance.h"

class zv_negative;
struct KvoAdjustmentEntry;
struct zv_adjust_params;

struct KvoSliderRange {
  int32_t fMinimum = 0;
  int32_t fMaximum = 0;
  int32_t fDefault = 0;
};

/// All zero for an id that is no slider.
KvoSliderRange SliderRange(int32_t id);

/// Reads and moves the sliders of one picture.
class KvoSliders {
 public:
  explicit KvoSliders(const zv_negative& negative) : fNegative(negative) {}

  double GetParamValue(const zv_adjust_params& adjust, int32_t id) const;
  /// Holds the value within the slider's range; returns whether anything changed.
  bool SetParamValue(zv_adjust_params& adjust, int32_t id, double value);

  /// Moves a slider far enough for a thumbnail to show what it does.
  void PushForPreview(zv_adjust_params& adjust, const KvoAdjustmentEntry& entry);

 private:
  /// As the sliders would, but beyond their range too.
  bool StoreParamValue(zv_adjust_params& adjust, int32_t id, double value);

  /// Both are relative to the white that the picture was shot with.
  zv_temp_tint TempTint(const zv_adjust_params& adjust) const;
  void SetTempTint(zv_adjust_params& adjust, zv_temp_tint sliders);

  const zv_negative& fNegative;
  // The way to a white and back can lose a unit, which would make one slider creep while the other is dragged.
  zv_temp_tint fLastTempTint;
  dng_xy_coord fLastWhite{0, 0};
};
