/*
 * Copies and compares the gray mixer's slider values alone; automatic flags and switches take no
 * part in either.
 */
#pragma once

#include "settings/adjust/adjust_params.h"

inline void CopyGrayMixer(const zv_adjust_params& source, zv_adjust_params& destination) {
  for (const Setting id : kGrayMixerSettings) destination[id] = source[id];
}

inline bool SameGrayMixer(const zv_adjust_params& a, const zv_adjust_params& b) {
  for (const Setting id : kGrayMixerSettings) {
    if (a[id] != b[id]) return false;
  }
  return true;
}
