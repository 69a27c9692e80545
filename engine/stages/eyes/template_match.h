#pragma once

// Finds the missing eye of a pair by matching the neighbourhood of the eye that was found.

#include "settings/eyes/red_eye_params.h"
#include "stages/eyes/eye_images.h"

namespace RE {

/// The luminance of the columns left..right-1 and rows top..bottom-1, filtered to respond to dark spots.
ImageFloat MakeFilteredPatch(const DetectorParams& params, const Image8& rgb, int32_t left, int32_t top, int32_t right,
                             int32_t bottom);

struct TemplateMatch {
  double value;  ///< The normalised correlation, 0 when nothing responds.
  int32_t x, y;  ///< Where the template's centre lies in the search patch.
};
/// The template, made zero-mean and of unit norm, over every place of the patch where it fits.
TemplateMatch MatchTemplate(const DetectorParams& params, const ImageFloat& templ, const ImageFloat& patch);

/// Looks near (x, y) for an eye like `eye`. When one matches well enough, gives `missing` the eye's ellipse there.
bool MatchMissingEye(const DetectorParams& params, const Image8& rgb, const zv_redeye_spot& eye, double x, double y,
                     zv_redeye_spot& missing);

}  // namespace RE
