#pragma once

#include <memory>

class zv_negative;
class zv_warp_transform;
struct zv_params;

/// The warp of the perspective sliders and of Truline; null while they are all neutral.
std::unique_ptr<zv_warp_transform> MakePerspectiveTransform(const zv_negative& negative, const zv_params& params);
