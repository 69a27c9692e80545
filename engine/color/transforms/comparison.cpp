/*
 * Decides whether two profiles of one colour space convert colours alike, with cheap tests first
 * and trial conversions last. Identical profiles or equal digests settle it at once, then an
 * answer remembered in the second profile, then, for RGB, likeness of both to ColorMatch or to
 * sRGB. What remains is measured: one grid of probe pixels goes through a transform made from each
 * profile, to Lab and, if both can serve as output, also from Lab, and the results are compared
 * within a tolerance.
 */
#include "color/transforms/comparison.h"

#include <algorithm>

#include "color/profiles/built_in.h"
#include "color/profiles/colorants.h"
#include "color/routines/samples.h"
#include "color/transforms/between_profiles.h"

namespace {

const HuxLayoutInfo& LayoutOf(HuxSpace space) { return InfoOfLayout(LayoutOfSpace(space, HuxDepth::k16)); }

/// Every combination of a few levels on each channel.
std::vector<uint16_t> MakeProbes(const HuxLayoutInfo& layout) {
  // One channel gets 256 levels, three get 11 each for 1331 pixels, and four get 6 each for 1296,
  // so that the count does not explode with the channels.
  const uint32_t levels = layout.fChannels == 1 ? 256 : layout.fChannels == 3 ? 11 : 6;
  uint32_t count = 1;
  for (uint32_t channel = 0; channel < layout.fChannels; ++channel) count *= levels;

  std::vector<uint16_t> pixels(count * layout.fSlots);
  for (uint32_t i = 0; i < count; ++i) {
    // The digits of i in base `levels` choose the level of each channel, the lowest digit that of
    // the first. With 11 levels, i = 25 gives levels 3, 2 and 0, thus 3/10, 2/10 and 0 of
    // kHuxOne16.
    for (uint32_t channel = 0, rest = i; channel < layout.fChannels; ++channel, rest /= levels) {
      pixels[i * layout.fSlots + layout.fPadding + channel] =
          static_cast<uint16_t>(rest % levels * kHuxOne16 / (levels - 1));
    }
  }
  return pixels;
}

bool OutputsMatch(std::span<const uint16_t> a, std::span<const uint16_t> b, HuxSpace space) {
  constexpr int32_t kChannelTolerance = kHuxOne16 / 50;
  constexpr int64_t kLabTolerance = 2 * 128;
  if (space != HuxSpace::kLab) {
    return std::ranges::equal(a, b, [](int32_t x, int32_t y) { return std::abs(x - y) <= kChannelTolerance; });
  }
  const auto squared = [&](size_t i) { return Square(int64_t{a[i]} - b[i]); };
  // The first of a pixel's four slots is padding and is left out. Differences of 600 in L and 74
  // in a give 60000 + 5476 = 65476, just within the limit of 256 squared, 65536; with 75 in a the
  // pixel would fail.
  for (size_t i = 0; i < a.size(); i += 4) {
    // A unit of L has about the square root of 6 times as many levels as one of a or b.
    if (squared(i + 1) / 6 + squared(i + 2) + squared(i + 3) > Square(kLabTolerance)) return false;
  }
  return true;
}

bool TransformsMatch(const HuxTransformRef& first, const HuxTransformRef& second) {
  const HuxLayoutInfo &from = LayoutOf(first->SrcSpace()), &to = LayoutOf(first->DstSpace());
  const std::vector<uint16_t> probes = MakeProbes(from);
  const auto convert = [&](HuxTransform& transform) {
    const auto count = static_cast<uint32_t>(probes.size() / from.fSlots);
    std::vector<uint16_t> results(count * to.fSlots);
    transform.ConvertPixels(probes.data(), from.fLayout, results.data(), to.fLayout, count);
    return results;
  };
  return OutputsMatch(convert(*first), convert(*second), first->DstSpace());
}

bool HasOwnPerceptualTable(const HuxProfile& profile) {
  // Both tags may point at the same data, and then the perceptual table is not one of its own.
  const HuxTagEntry *perceptual = profile.FindTag(kFromConnectionTags[0]),
                    *relative = profile.FindTag(kFromConnectionTags[1]);
  return perceptual && relative && perceptual->fOffset != relative->fOffset;
}

bool ProfilesMatchColorimetrically(const HuxProfile& a, const HuxProfile& b) {
  if (ProfilesIdentical(a, b)) return true;
  const HuxProfileRef lab = BuiltinProfile(a.Globals(), HuxBuiltin::kLab);
  if (!TransformsMatch(MakeTransformBetweenProfiles(a, lab.get()), MakeTransformBetweenProfiles(b, lab.get())))
    return false;
  // Unless both profiles can be converted to, the direction towards Lab alone decides.
  if (!a.IsOutputCapable() || !b.IsOutputCapable()) return true;

  const bool isPerceptual = HasOwnPerceptualTable(a) && HasOwnPerceptualTable(b);
  const HuxTransformRequest request = {isPerceptual ? RenderingIntent::kPerceptual : RenderingIntent::kRelative};
  return TransformsMatch(MakeTransformBetweenProfiles(*lab, &a, request),
                         MakeTransformBetweenProfiles(*lab, &b, request));
}

bool MatchesBuiltin(const HuxProfile& profile, HuxBuiltin id) {
  return ProfilesMatchColorimetrically(profile, *BuiltinProfile(profile.Globals(), id));
}

// Gives nothing where the analysis is inexact or throws, except for failures that
// RethrowResourceFailure passes on.
std::optional<HuxColorants> ExactColorants(const HuxProfile& profile) {
  try {
    if (const HuxColorantAnalysis& analysis = AnalyzeColorants(profile); analysis.fIsExact) return analysis.fColorants;
  } catch (const HuxException&) {
    RethrowResourceFailure();
  }
  return std::nullopt;
}

bool Describes(const HuxColorants& colorants, const HuxRGBDisplayDesc& display) {
  return ColorantsNearlyEqual(colorants, *PrimariesToColorants(display));
}

bool IsColorMatchLike(const HuxProfile& profile) {
  return Memoized(profile.Memos().fIsColorMatchLike, [&] {
    if (MatchesBuiltin(profile, HuxBuiltin::kColorMatch)) return true;
    const auto colorants = ExactColorants(profile);
    // Dereferences the colorants, so it may be called only after the test for them in the return
    // below.
    const auto hasBlue = [&](dng_xy_coord blue) {
      return Describes(*colorants, {1.8, {0.63, 0.34}, {0.295, 0.605}, blue, D50_xy()});
    };
    return colorants && (hasBlue({0.15, 0.075}) || hasBlue({0.155, 0.077}));
  });
}

bool IsSRGBLike(const HuxProfile& profile) {
  return Memoized(profile.Memos().fIsSRGBLike, [&] {
    constexpr HuxRGBDisplayDesc kSimplified = {2.2, {0.64, 0.33}, {0.3, 0.6}, {0.15, 0.06}, {0.3127, 0.329}};
    if (MatchesBuiltin(profile, HuxBuiltin::kSRGB)) return true;
    auto colorants = ExactColorants(profile);
    if (!colorants || std::ranges::min(colorants->fGammas) < 2.1 || std::ranges::max(colorants->fGammas) > 2.3)
      return false;
    // Gammas from 2.1 to 2.3 all count as 2.2, so that only the other values can still make a
    // difference.
    colorants->fGammas.fill(kSimplified.fGamma);
    return Describes(*colorants, kSimplified);
  });
}

bool CompareColors(const HuxProfile& a, const HuxProfile& b) {
  const auto areClasses = [&](HuxDeviceClass ofA, HuxDeviceClass ofB) { return a.Class() == ofA && b.Class() == ofB; };
  switch (a.Space()) {
    using enum HuxSpace;
    using enum HuxDeviceClass;
    case kGray:
      if (areClasses(kDisplay, kOutput) || areClasses(kOutput, kDisplay)) return false;
      break;
    case kRGB:
      // `b` is asked first, being the one that is compared with many.
      if ((IsColorMatchLike(b) && IsColorMatchLike(a)) || (IsSRGBLike(b) && IsSRGBLike(a))) return true;
      break;
    case kCMYK:
    case kLab:
    case kXYZ: break;
    default: return false;
  }
  return ProfilesMatchColorimetrically(a, b);
}

}  // namespace

bool ProfilesEquivalent(const HuxProfile& a, const HuxProfile& b) {
  if (a.Space() != b.Space()) return false;
  if (ProfilesIdentical(a, b) || a.Digest() == b.Digest()) return true;

  constexpr size_t kRemembered = 3;
  auto& memo = b.Memos().fEquivalence;
  const auto known = std::ranges::find(memo, a.IdentityChecksum(), &std::pair<uint32_t, bool>::first);
  if (known != memo.end()) {
    // Moves the entry to the front, so that the one dropped below is the one asked for least
    // recently: x, y, a becomes a, x, y.
    std::rotate(memo.begin(), known, known + 1);
  } else {
    // The comparison ends before the entry goes in, so nothing is remembered if it throws.
    memo.insert(memo.begin(), {a.IdentityChecksum(), CompareColors(a, b)});
    if (memo.size() > kRemembered) memo.pop_back();
  }
  return memo.front().second;
}
