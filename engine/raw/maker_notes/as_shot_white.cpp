#include "raw/maker_notes/as_shot_white.h"

#include "raw/file_info.h"

namespace {

bool IsUsableNeutral(const dng_vector& neutral) {
  return neutral.Count() == 3 && neutral[0] > 0 && neutral[1] > 0 && neutral[2] > 0;
}

/// The levels of tag 0x000C, which every body since the first writes unenciphered, before the colour-balance record,
/// which most bodies encipher.
dng_vector NikonNeutral(const zv_nikon_values& nikon) {
  if (IsUsableNeutral(nikon.fLevelsNeutral)) return nikon.fLevelsNeutral;
  return nikon.fColorBalanceNeutral;
}

}  // namespace

void SetAsShotWhiteFromMakerValues(zv_info& info) {
  if (!info.fShared) return;
  auto& shared = static_cast<zv_shared&>(*info.fShared);
  if (shared.IsDNG() || shared.fAsShotNeutral.NotEmpty() || shared.fAsShotWhiteXY.IsValid()) return;
  for (const dng_vector& neutral : {NikonNeutral(shared.fNikon)}) {
    if (!IsUsableNeutral(neutral)) continue;
    shared.fAsShotNeutral = neutral;
    return;
  }
}
