#pragma once

#include <vector>

#include "foundation/text/string.h"
#include "settings/adjust/tone_curve.h"

struct zv_named_curve {
  dng_string fName;
  zv_tone_curve fCurve;
};

/// The curves of the files in the "Curves" folder, by name, without the built-in ones and without repetitions. Unless
/// told to refresh, it looks at the folder only once. Any thread may call it.
std::vector<zv_named_curve> GetParsedCurveList(bool refresh = false);
