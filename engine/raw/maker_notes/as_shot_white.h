#pragma once

#include "foundation/math/matrix.h"

class zv_info;

/// The neutral that multipliers of red, green and blue make of white; empty where one is 0.
dng_vector NeutralOfMultipliers(double red, double green, double blue);

/// Gives the shared record the white balance of the shot from what the maker's own values record, where the file's
/// tags give none: a camera's raw file keeps the photographer's choice there, and a picture without it would be
/// balanced for daylight whatever the light. A DNG keeps its own tags, which describe its data as they were written.
void SetAsShotWhiteFromMakerValues(zv_info& info);
