#pragma once

// Finds red pupils, or the glowing pupils of pets, in an 8-bit RGB picture: over the whole picture from the faces in
// it, or near a place the user tapped.

#include <span>

#include "settings/eyes/red_eye_params.h"
#include "stages/eyes/eye_images.h"

namespace RE {

/// The blank result record that every search starts from.
zv_redeye_spot BlankResult();

/// Fills spots[0..count) with pupils in the picture's pixels. Returns kNoError when the search ran to its end, even
/// without finding anything; kNotFound when a pet's pupil was asked for and not found; else the code of the array
/// error that stopped it. A cancellation passes through, with the spots found so far counted.
int32_t DetectRedEyes(const DetectorParams& params, const Image8& rgb, std::span<zv_redeye_spot> spots,
                      uint32_t& count);

}  // namespace RE
