#pragma once

#include <memory>

class zv_negative;
class zv_warp_transform;
struct zv_params;

/// The radial warp of the distortion slider; null while that is 0. Its curve reaches to where `preceding`, which may
/// be null, has put the picture's corners.
std::unique_ptr<zv_warp_transform> MakeManualDistortionTransform(const zv_negative& negative, const zv_params& params,
                                                                 const zv_warp_transform* preceding);
