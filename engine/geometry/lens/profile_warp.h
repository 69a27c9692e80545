#pragma once

#include <memory>

class zv_lens_profile;
class zv_negative;
class zv_warp_transform;
struct zv_lens_profile_node;
struct zv_lens_profile_info;
struct zv_lens_profile_setup;
struct zv_params;

/// The profile of the setup's active selection; where that serves not the picture and the setup's mode chooses one, the
/// one that it chooses afresh: the lens's stored default, or else the best match. Null when none serves it.
std::unique_ptr<zv_lens_profile> FindLensProfileForSetup(const zv_lens_profile_setup& setup,
                                                         const zv_negative& negative);

/// The distortion and, on three-colour pictures unless suppressed, the lateral CA of the picture's lens profile. Null
/// when the settings ask for neither, no profile applies, or it cannot be placed on the picture.
std::unique_ptr<zv_warp_transform> MakeLensProfileWarp(const zv_negative& negative, const zv_params& params,
                                                       bool suppressLateralCA);

/// Puts the camera's own distortion coefficients in the node's place where the profile prefers them and they fit.
bool ApplyMetadataDistortion(const zv_negative& negative, const zv_lens_profile_info& info, zv_lens_profile_node& node);
