#pragma once

// Searches that render the picture and hand it to the eye detector. Their results are spots in fractions of the
// unwarped, uncropped picture, the coordinates of the settings.

#include <cstdint>
#include <vector>

#include "foundation/core/rect.h"
#include "settings/eyes/red_eye_params.h"

class zv_host;
class zv_negative;
struct zv_params;

/// The eyes that the crop shows, at most 12, found the way up that the picture is seen: `settings.fView.fOrientation`
/// is the user's turn, after the picture's own. Leaves `results` alone when it finds none.
bool FindRedEyes(zv_host& host, const zv_negative& negative, const zv_params& settings,
                 std::vector<zv_redeye_spot>& results);

/// One eye inside `area`, fractions of the picture with the settings' warps and without their crop, at full size.
bool SearchForRedEye(zv_host& host, const zv_negative& negative, const dng_rect_real64& area, const zv_params& settings,
                     int32_t mode, int32_t petEye, zv_redeye_spot& result);

/// A tap looks harder than a region that the user drew, which takes only eye windows.
bool SearchForRedEyeInArea(zv_host& host, const zv_negative& negative, const dng_rect_real64& area,
                           const zv_params& settings, bool regions, zv_redeye_spot& result);
bool SearchForPetEye(zv_host& host, const zv_negative& negative, const dng_rect_real64& area, const zv_params& settings,
                     zv_redeye_spot& result);
