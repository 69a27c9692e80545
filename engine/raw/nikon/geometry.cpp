/*
 * Looks up the frame and crop for a raw size in the body's table, where the first width band and
 * then the first height choice that the size reaches decide.
 */
#include "raw/nikon/geometry.h"

namespace {

constexpr uint32_t kDXWidth = 3584;
constexpr uint32_t kFiveFourDXHeight = 2380;
constexpr uint32_t kFiveFourDXCropHeight = 2368;

}  // namespace

bool HasNikonGeometry(uint32_t code) {
  const zv_nikon_body* body = FindNikonBody(code);
  return body && !body->fSizes.empty();
}

std::optional<NikonGeometry> FindNikonGeometry(uint32_t code, uint32_t width, uint32_t height) {
  const zv_nikon_body* body = FindNikonBody(code);
  if (!body) return std::nullopt;
  for (const NikonBand& band : body->fSizes) {
    // Minimums must run from large to small, as an earlier band or choice hides the later ones.
    if (width < band.fMinWidth) continue;
    for (const NikonChoice& choice : band.fChoices) {
      if (height < choice.fMinHeight) continue;
      if (choice.fCrop.fKind == NikonCropKind::kReject) return std::nullopt;
      NikonGeometry geometry{band.fExpectedWidth, band.fExpectedHeight, band.fLeftTrim, choice.fCrop, body->fPhase};
      if (body->fFiveFourDX && band.fMinWidth == kDXWidth && height == kFiveFourDXHeight) {
        geometry.fCrop.fHeight = kFiveFourDXCropHeight;
      }
      return geometry;
    }
    // A width that has matched a band is not tried against the bands after it.
    return std::nullopt;
  }
  return std::nullopt;
}
