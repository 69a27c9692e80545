/*
 * Turns a pair of colour profiles and a request into a transform, or into a check of which source
 * colours the destination can reproduce. Equal profiles get an identity at once. Otherwise the
 * request is first settled against the two profiles, a pair of black points is chosen from the
 * settled request, and the engine transform is built with both. Grey profiles that count ink get
 * an inversion on their side of the engine transform, so that grey means light to the caller.
 */
#include "color/transforms/between_profiles.h"

#include "color/optimized/optimized_forms.h"
#include "color/profiles/built_in.h"
#include "color/transforms/lab_pixel.h"

namespace {

using enum RenderingIntent;

/// L = 3.137: the black that version 4 prescribes for the perceptual and saturation intents.
constexpr uint16_t kPerceptualBlack = 0x404;

bool IsGamutMapping(RenderingIntent intent) { return intent == kPerceptual || intent == kSaturation; }

/// Resolves the intent, drops the flags that mean nothing for these profiles, and adds what the others need.
HuxTransformRequest Settle(const HuxProfile& src, const HuxProfile* dst, HuxTransformRequest request) {
  using enum HuxSpace;
  if (request.fIntent == kOfSource) request.fIntent = src.Header().fIntent;
  HuxBuildFlags& flags = request.fFlags;
  // Without a destination there are no two blacks to match and no ink to preserve, so compensation
  // is switched off and just two flags survive.
  if (!dst)
    return {request.fIntent, false, {.fOverRange = flags.fOverRange, .fPreferFloatTags = flags.fPreferFloatTags}};

  const bool mayMoveBlack = request.fIntent != kAbsolute;
  const bool fromInk = src.Space() == kCMYK, toInk = dst->Space() == kCMYK;
  const bool toLight = dst->Space() == kRGB || dst->Space() == kXYZ || dst->Space() == kGray;
  // These four flags are cut down before anything reads them, so one that does not apply, such as
  // fPreserveBlack between two RGB profiles, cannot force compensation on below.
  flags.fNeutralMaximumBlack &= mayMoveBlack && fromInk && toLight && src.Header().fConnection == kLab;
  flags.fPreserveBlack &= mayMoveBlack && fromInk && toInk;
  flags.fPreservePureInks &= mayMoveBlack && fromInk && toInk;
  flags.fGrayToBlack &= !fromInk && toInk;

  const bool preservesInk = flags.fPreserveBlack || flags.fPreservePureInks;
  flags.fOverRange &= !preservesInk && !flags.fGrayToBlack;
  request.fBlackPointCompensation =
      (mayMoveBlack && request.fBlackPointCompensation) || flags.fNeutralMaximumBlack || preservesInk;
  return request;
}

bool AreSame(const HuxProfile& a, const HuxProfile& b) {
  return &a == &b || (a.Space() == b.Space() && a.Digest() == b.Digest());
}

HuxTransformRef MakeIdentity(const HuxProfile& profile, HuxTransformKind kind) {
  return MakeNOPTransform(profile.Globals(), kind, {profile.Space(), IsFlatXYZ(profile)});
}

HuxBlackPoints ChooseBlackPoints(const HuxProfile& src, const HuxProfile& dst, const HuxTransformRequest& request) {
  const RenderingIntent intent = request.fIntent;
  // With compensation both points are measured. Without it, a perceptual transform from a version
  // 2 to a version 4 profile gets {0, 0x404}, while two version 4 profiles get equal points.
  if (request.fBlackPointCompensation) return {SourceBlackPoint(src, intent), DestinationBlackPoint(dst, intent)};
  const auto prescribed = [intent](const HuxProfile& profile) -> uint16_t {
    return IsGamutMapping(intent) && profile.Header().MajorVersion() > 2 ? kPerceptualBlack : 0;
  };
  return {prescribed(src), prescribed(dst)};
}

/// Old grey profiles for printers may count ink instead of light.
bool IsInvertedGrayProfile(const HuxProfile& profile) {
  if (profile.Space() != HuxSpace::kGray || profile.Class() == HuxDeviceClass::kDisplay ||
      profile.Header().MajorVersion() > 2) {
    return false;
  }
  return Memoized(profile.Memos().fIsInvertedGray, [&] {
    const uint16_t ends[] = {0, kHuxOne16};
    HuxLabPixel colors[2];
    // Calls the engine directly: BuildProfileTransform asks this very function about its source
    // and would recurse without end.
    BuildEngineTransform(profile, BuiltinProfile(profile.Globals(), HuxBuiltin::kLab).get(), kRelative, {}, {})
        ->ConvertPixels(ends, HuxLayout::kGray16, colors, HuxLayout::kLab16, 2);
    return colors[0].fL > colors[1].fL;
  });
}

}  // namespace

HuxTransformRef BuildProfileTransform(const HuxProfile& src, const HuxProfile* dst, RenderingIntent intent,
                                      HuxBlackPoints blackPoints, const HuxBuildFlags& flags) {
  HuxTransformRef transform = BuildEngineTransform(src, dst, intent, blackPoints, flags);
  // Source grey is inverted before the conversion and destination grey after it, so two inverted
  // profiles get both steps.
  if (dst && IsInvertedGrayProfile(src))
    transform = ConcatTransforms(MakeInvertGrayTransform(src.Globals()), transform);
  if (dst && IsInvertedGrayProfile(*dst))
    transform = ConcatTransforms(transform, MakeInvertGrayTransform(src.Globals()));
  return transform;
}

HuxTransformRef MakeTransformBetweenProfiles(const HuxProfile& src, const HuxProfile* dst,
                                             const HuxTransformRequest& wish) {
  if (dst && AreSame(src, *dst)) return MakeIdentity(src, HuxTransformKind::kConversion);
  const HuxTransformRequest request = Settle(src, dst, wish);
  const HuxBlackPoints blackPoints = dst ? ChooseBlackPoints(src, *dst, request) : HuxBlackPoints();
  return BuildProfileTransform(src, dst, request.fIntent, blackPoints, request.fFlags);
}

HuxTransformRef MakeGamutCheckBetweenProfiles(const HuxProfile& src, const HuxProfile& dst,
                                              const HuxTransformRequest& wish) {
  if (AreSame(src, dst)) return MakeIdentity(src, HuxTransformKind::kGamutCheck);
  const HuxTransformRequest request = Settle(src, &dst, wish);
  const HuxProfileRef lab = BuiltinProfile(src.Globals(), HuxBuiltin::kLab);
  // Only the intent is handed on, so this leg has no compensation; the black step below adds it.
  HuxTransformRef toLab = MakeTransformBetweenProfiles(src, lab.get(), {request.fIntent});

  // The round trip must be colorimetric, so the shadows are first moved as the real conversion would move them.
  const RenderingIntent intent = IsGamutMapping(request.fIntent) ? kRelative : request.fIntent;
  if (request.fBlackPointCompensation || IsGamutMapping(request.fIntent)) {
    // The move starts at the source's black with compensation, and otherwise at the black the
    // destination has under the gamut-mapping intent. It ends at the black the destination has
    // under the colorimetric intent of the round trip.
    const HuxBlackPoints blacks = {request.fBlackPointCompensation ? SourceBlackPoint(src, request.fIntent)
                                                                   : DestinationBlackPoint(dst, request.fIntent),
                                   DestinationBlackPoint(dst, intent)};
    // MakeTransformBetweenProfiles would see Lab twice and return an identity, losing the black
    // points.
    if (blacks.fSrc != blacks.fDst)
      toLab = ConcatTransforms(toLab, BuildProfileTransform(*lab, lab.get(), kRelative, blacks));
  }
  const HuxTransformRef roundTrip =
      ConcatTransforms(BuildProfileTransform(*lab, &dst, intent), BuildProfileTransform(dst, lab.get(), intent));
  return ConcatTransforms(toLab, HuxMakeLabGamutCheck(roundTrip));
}
