/*
 * Hands out the profiles that the engine brings along, by id. The Lab and XYZ ones are identity
 * tables, built as bytes in one shared set on first use and opened from there with kStatic. The
 * two RGB ones come from the bytes of their colour space classes, and the video ids are passed on
 * to HuxMakeVideoProfile.
 */
#include "color/profiles/built_in.h"

#include <limits>

#include "color/profiles/builder.h"
#include "foundation/color/color_space.h"

namespace {

/// A space that is its own connection space, but for the gains on the way there.
template <class Sample>
std::vector<uint8_t> MakeIdentityProfile(HuxSpace space, std::string_view name, const HuxTriple& gains = {1, 1, 1}) {
  std::vector<Sample> corners;
  for (uint32_t corner = 0; corner < 8; ++corner) {
    // The first channel varies slowest: corner 4 gives (max, 0, 0) and corner 6 gives (max, max,
    // 0). With each corner mapped to itself, two points per axis make an identity.
    for (const uint32_t axis : {4, 2, 1}) corners.push_back(corner & axis ? std::numeric_limits<Sample>::max() : 0);
  }
  HuxProfileBuilder builder =
      StartBuiltinProfile(HuxDeviceClass::kColorSpace, space, space, RenderingIntent::kPerceptual, name);
  builder.AddTag(CLegacyLutTag({kToConnectionTags[0]}, 3, 3, 2, corners, gains));
  // The way back takes the reciprocals, so that both ways cancel; no gain may be zero.
  builder.AddTag(CLegacyLutTag({kFromConnectionTags[0]}, 3, 3, 2, corners, {1 / gains[0], 1 / gains[1], 1 / gains[2]}));
  return builder.Write();
}

struct IdentityProfiles {
  std::vector<uint8_t> lab8 = MakeIdentityProfile<uint8_t>(HuxSpace::kLab, "Lab D50");
  std::vector<uint8_t> lab16 = MakeIdentityProfile<uint16_t>(HuxSpace::kLab, "Lab D50");
  std::vector<uint8_t> connectionXYZ = MakeIdentityProfile<uint16_t>(HuxSpace::kXYZ, "PCS XYZ");
  std::vector<uint8_t> flatXYZ = MakeIdentityProfile<uint16_t>(HuxSpace::kXYZ, "Flat XYZ", FromFixed(kFixedD50));

  static const IdentityProfiles& Get() {
    // Not deleted, since profiles opened with kStatic may still refer to these bytes at exit.
    static const IdentityProfiles& profiles = *new IdentityProfiles;
    return profiles;
  }
};

}  // namespace

HuxProfileRef BuiltinProfile(HuxGlobals& globals, HuxBuiltin id) {
  const auto open = [&](std::span<const uint8_t> bytes) {
    return HuxProfile::Open(globals, bytes, HuxProfile::Storage::kStatic);
  };
  switch (id) {
    case HuxBuiltin::kSRGB: return open(dng_space_sRGB::Get().ICCProfile());
    case HuxBuiltin::kColorMatch: return open(dng_space_ColorMatch::Get().ICCProfile());
    case HuxBuiltin::kLab: return open(IdentityProfiles::Get().lab8);
    case HuxBuiltin::kConnectionXYZ: return open(IdentityProfiles::Get().connectionXYZ);
    case HuxBuiltin::kFlatXYZ: return open(IdentityProfiles::Get().flatXYZ);
    case HuxBuiltin::kHDTV:
    case HuxBuiltin::kHDTVStudio8:
    case HuxBuiltin::kHDTVStudio10:
    case HuxBuiltin::kNTSC:
    case HuxBuiltin::kNTSCStudio8:
    case HuxBuiltin::kNTSCStudio10:
    case HuxBuiltin::kPAL:
    case HuxBuiltin::kPALStudio8:
    case HuxBuiltin::kPALStudio10: return HuxMakeVideoProfile(globals, id);
  }
  // Reached by a value that is none of the enumerators, such as a number cast to HuxBuiltin.
  ThrowHuxError(HuxResult::kUnknownBuiltIn);
}

HuxProfileRef LabProfile16(HuxGlobals& globals) {
  return HuxProfile::Open(globals, IdentityProfiles::Get().lab16, HuxProfile::Storage::kStatic);
}

// The space is compared first, which spares other profiles the opening and the full comparison.
bool IsFlatXYZ(const HuxProfile& profile) {
  return profile.Space() == HuxSpace::kXYZ &&
         ProfilesIdentical(profile, *BuiltinProfile(profile.Globals(), HuxBuiltin::kFlatXYZ));
}
