// The local corrections that the application names by an id; an empty one means its radial blur.

#pragma once

#include <cstdint>
#include <string_view>

#include "foundation/core/point.h"
#include "settings/masks/local_corrections.h"

struct KvoRadialShape {
  dng_point_real64 fCenter;
  dng_point_real64 fRadius;
  bool fFlipped = false;
  int32_t fFeather = 0;
};

struct KvoRadialCorrection {
  bool fExists = false;
  bool fActive = false;
  double fBlurPercent = 0;
  KvoRadialShape fShape;
};

KvoRadialCorrection GetLocalCorrection(const zv_local_corrections& corrections, std::string_view id = {});

/// Makes the correction, or replaces it by an active one that keeps only its blur.
void SetCircularGradient(zv_local_corrections& corrections, const KvoRadialShape& shape, std::string_view id);

// These return whether anything changed.

bool SetLocalCorrectionActive(zv_local_corrections& corrections, bool active);
bool SetLocalCorrectionParam(zv_local_corrections& corrections, int32_t parameter, double percent, std::string_view id,
                             int32_t kind);
