/*
 * Takes one default from the engine's configuration and compares output options by what they use,
 * so size requests that differ only in idle fields are equal.
 */
#include "settings/output/output_options.h"

#include "foundation/host/config.h"

zv_output_size_params::zv_output_size_params() : fAlternativeDefaults(EngineConfigOrDefaults().fAltCropDefaults) {}

bool zv_output_size_params::operator==(const zv_output_size_params& other) const {
  // These count even when resizing is off; the remaining fields matter only to an enabled request.
  if (fEnabled != other.fEnabled || fAlternativeDefaults != other.fAlternativeDefaults ||
      fLengthUnit != other.fLengthUnit || fResolution != other.fResolution ||
      fResolutionUnit != other.fResolutionUnit) {
    return false;
  }
  if (!fEnabled) return true;
  if (fDoNotEnlarge != other.fDoNotEnlarge || fKind != other.fKind) return false;

  switch (fKind) {
    case OutputSizeKind::kPixelCount: return fPixelCount == other.fPixelCount;
    case OutputSizeKind::kPercentage: return fPercentage == other.fPercentage;
    case OutputSizeKind::kWidthAndHeight:
    case OutputSizeKind::kDimensions: return fLength1 == other.fLength1 && fLength2 == other.fLength2;
    // The long and short edge kinds read only the first length, so a different fLength2 does not
    // make them unequal.
    default: return fLength1 == other.fLength1;
  }
}

bool zv_output_sharpen_params::operator==(const zv_output_sharpen_params& other) const {
  return fAmount == other.fAmount && fRadius == other.fRadius && fThreshold == other.fThreshold &&
         fLumaMix == other.fLumaMix && fHaloRadius == other.fHaloRadius && fOverlay == other.fOverlay;
}
