#pragma once

// The levels, exposure and balance of Nikon raws, by camera code.

#include <cstdint>

class zv_negative;
class zv_shared;

struct NikonFacts {
  uint32_t fCode = 0;
  uint32_t fBits = 12;
  uint32_t fISO = 0;
  bool fSmallRaw = false;
  bool fFourColour = false;
};

/// The stops by which the model's exposure at this ISO and Active D-Lighting differs from its metering.
double NikonBaselineExposureChange(const NikonFacts& facts, uint32_t activeDLighting);

/// Camera calibration, the colour-balance neutral, analog balance and the shadow scale of the smallest sensors.
void SetNikonBalance(zv_negative& negative, zv_shared& shared, const NikonFacts& facts);

void SetNikonBlackAndWhite(zv_negative& negative, const zv_shared& shared, const NikonFacts& facts);
