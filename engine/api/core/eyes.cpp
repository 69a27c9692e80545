// The editor's eye tools: each search renders the picture, and what it finds joins the red-eye spots of the settings.

#include <vector>

#include "api/client/sniffer.h"
#include "api/core/picture.h"
#include "negative/engine_negative.h"
#include "stages/eyes/red_eye_search.h"

namespace {

constexpr double kTapReach = 0.1;      ///< Of the picture, on every side of a tap.
constexpr double kRegionReach = 0.05;  ///< Of a region the user marked.
constexpr double kTapPupilSize = 0.5;
constexpr double kTapDarkenAmount = 0.5;
constexpr double kRegionPupilSize = double(0.6f);

dng_rect_real64 AreaAround(dng_point_real64 place, double reach) {
  return {place.v - reach, place.h - reach, place.v + reach, place.h + reach};
}

}  // namespace

bool KvoPicture::AutoRedEye() {
  // The search looks at the picture as the user has turned it.
  zv_params seen = Params();
  seen.fView.fOrientation = fState.fOrientation;
  std::vector<zv_redeye_spot> found;
  bool any = false;
  fq_sniffer().Run([&](zv_host& host) { any = FindRedEyes(host, *fNegative, seen, found); });
  for (const zv_redeye_spot& spot : found) Params().fAdjust.fRedEye.AddSpot(spot, true);
  return any;
}

bool KvoPicture::FixRedEyeAt(dng_point_real64 place, bool pet) {
  zv_redeye_spot spot;
  bool found = false;
  fq_sniffer().Run([&](zv_host& host) {
    const dng_rect_real64 area = AreaAround(place, kTapReach);
    found = pet ? SearchForPetEye(host, *fNegative, area, Params(), spot)
                : SearchForRedEyeInArea(host, *fNegative, area, Params(), false, spot);
  });
  if (!found) return false;
  spot.pupilSize = kTapPupilSize;
  spot.pupilDarkenAmount = kTapDarkenAmount;
  Params().fAdjust.fRedEye.AddSpot(spot, true);
  return true;
}

bool KvoPicture::FixRedEyesInRegions(std::span<const dng_point_real64> places) {
  bool any = false;
  fq_sniffer sniffer;
  for (const dng_point_real64& place : places) {
    zv_redeye_spot spot;
    bool found = false;
    if (!sniffer.Run([&](zv_host& host) {
          found = SearchForRedEyeInArea(host, *fNegative, AreaAround(place, kRegionReach), Params(), true, spot);
        })) {
      break;
    }
    if (!found) continue;
    spot.pupilSize = kRegionPupilSize;
    Params().fAdjust.fRedEye.AddSpot(spot, true);
    any = true;
  }
  return any;
}

bool KvoPicture::SearchRedEyes() {
  std::vector<zv_redeye_spot> found;
  bool any = false;
  fq_sniffer().Run([&](zv_host& host) { any = FindRedEyes(host, *fNegative, fNegative->DefaultSettings(), found); });
  fRedEyeSpots = std::move(found);
  return any;
}
