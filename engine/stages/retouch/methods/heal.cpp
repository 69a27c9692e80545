#include "stages/retouch/methods/heal.h"

#include "foundation/image/image.h"
#include "settings/retouch/retouch_params.h"
#include "stages/retouch/methods/gaussian_heal.h"
#include "stages/retouch/methods/poisson_heal.h"

void HealSpot(dng_host& host, const dng_image& source, dng_image& destination, const zv_spot_transfer& transfer,
              const dng_rect& imageBounds, HealMethod method, uint32_t healVersion) {
  Require(source.Planes() == destination.Planes(), "Mismatch src and dst planes.");
  // The Gaussian method takes the mask's outermost pixels as its outline, and reads one pixel beyond them to find them.
  const bool gaussian = method == HealMethod::kGaussian;
  const dng_rect area = transfer.Area(destination, gaussian ? 1 : 0);
  if (area.IsEmpty()) return;

  if (gaussian) {
    HealSpotGaussian(host, source, destination, area, transfer, healVersion);
  } else {
    HealSpotPoisson(host, source, destination, area, transfer, imageBounds);
  }
}
