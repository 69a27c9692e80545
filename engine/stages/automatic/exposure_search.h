#pragma once

#include <cstdint>

class zv_tone_trial;

/// Leaves the trial with the exposure that suits the middle of the picture, in steps of 5. Method 0 centres the range;
/// 1, 2 and 3 aim a mean at middle grey, with a power that follows the key of the picture. Any other only rounds.
void FindAutoExposure2012(zv_tone_trial& trial, int32_t method);
