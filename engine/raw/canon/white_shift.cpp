/*
 * Moves a recorded white by the camera's steps: it is turned into temperature and tint, shifted
 * there, and written back in the form it came from. A camera neutral takes precedence over a
 * chromaticity, and the colour spec converts it both ways.
 */
#include "raw/canon/white_shift.h"

#include "foundation/color/chromaticity.h"
#include "negative/engine_negative.h"
#include "negative/profiles/color_spec.h"
#include "negative/tiff/engine_shared.h"

namespace {

constexpr double kMiredsPerStep = 5;
constexpr double kTintPerStep = 4;
constexpr double kMicroReciprocal = 1e6;

/// False where the shift would pass infinite temperature.
bool Shift(TemperatureTint& white, double blueAmber, double greenMagenta) {
  // The steps are even in mireds, not kelvins: 5000 K is 200 mireds, so two steps give 190, about
  // 5263 K.
  const double mireds = kMicroReciprocal / white.temperature - kMiredsPerStep * blueAmber;
  // Written as a negation so that NaN fails too; `white` is still unchanged here.
  if (!(mireds > 0)) return false;
  white.temperature = kMicroReciprocal / mireds;
  white.tint -= kTintPerStep * greenMagenta;
  return true;
}

}  // namespace

void ApplyCanonWhiteShift(const zv_negative& negative, zv_shared& shared, double blueAmber, double greenMagenta) {
  if (blueAmber == 0 && greenMagenta == 0) return;
  dng_vector& neutral = shared.fAsShotNeutral;
  if (neutral.NotEmpty()) {
    if (neutral.Count() != negative.ColorChannels()) return;
    const auto spec = negative.MakeColorSpec({});
    TemperatureTint white = XYToTemperatureTint(spec->WhiteForNeutral(neutral));
    if (!Shift(white, blueAmber, greenMagenta)) return;
    spec->SetWhite(TemperatureTintToXY(white.temperature, white.tint));
    neutral = spec->CameraWhite();
    return;
  }
  if (!shared.fAsShotWhiteXY.IsValid()) return;
  TemperatureTint white = XYToTemperatureTint(shared.fAsShotWhiteXY);
  if (Shift(white, blueAmber, 0)) shared.fAsShotWhiteXY = TemperatureTintToXY(white.temperature, white.tint);
}
