/*
 * Estimates how dark a profile's black is, as a source or as a destination, for black point
 * compensation. A source's black comes from converting the extremes of its device space to Lab,
 * or, for a press, from sending black through the profile and back. For destinations with tables
 * or inks, a whole Lab ramp makes that round trip, and the black lies where the result lifts off
 * its floor. Results are kept in the profile's memos.
 */
#include <algorithm>
#include <cmath>

#include "color/profiles/built_in.h"
#include "color/transforms/between_profiles.h"
#include "color/transforms/lab_pixel.h"

namespace {

using enum RenderingIntent;

constexpr uint32_t kRampSize = 256;
using Ramp = std::array<HuxLabPixel, kRampSize>;

HuxTransformRef ToLab(const HuxProfile& profile, RenderingIntent intent) {
  // Passes no black points, since the shadows are to be measured unmoved;
  // MakeTransformBetweenProfiles could put in the prescribed black of version 4.
  return BuildProfileTransform(profile, BuiltinProfile(profile.Globals(), HuxBuiltin::kLab).get(), intent);
}

HuxTransformRef RoundTrip(const HuxProfile& profile, RenderingIntent there, RenderingIntent back) {
  const HuxProfileRef lab = BuiltinProfile(profile.Globals(), HuxBuiltin::kLab);
  return ConcatTransforms(BuildProfileTransform(*lab, &profile, there), ToLab(profile, back));
}

bool UsesInk(const HuxProfile& profile) { return profile.Space() == HuxSpace::kCMYK || profile.IsNChannel(); }

/// Of all channels at 0 and all at full scale, since either may be black.
HuxLabPixel DarkestRendering(HuxTransform& toLab) {
  constexpr uint16_t kLightestBlack = 16339;
  const HuxSpace space = toLab.SrcSpace();
  const HuxLayoutInfo& layout = InfoOfLayout(LayoutOfSpace(space, HuxDepth::k16));
  const bool hasChroma = space == HuxSpace::kLab || space == HuxSpace::kYCbCr;

  std::array<uint16_t, 2 * kHuxMaxChannels> ends{};
  for (uint32_t channel = 0; channel < layout.fChannels; ++channel) {
    const bool isChroma = hasChroma && channel > 0;
    // Chroma stays neutral in both pixels, because its 0 is a strong colour and not black.
    ends[layout.fPadding + channel] = isChroma ? kHuxNeutral16 : 0;
    ends[layout.fSlots + layout.fPadding + channel] = isChroma ? kHuxNeutral16 : kHuxOne16;
  }
  HuxLabPixel colors[2];
  toLab.ConvertPixels(ends.data(), layout.fLayout, colors, HuxLayout::kLab16, 2);

  HuxLabPixel darkest = colors[0].fL < colors[1].fL ? colors[0] : colors[1];
  if (space == HuxSpace::kCMYK) darkest.fA = darkest.fB = kHuxNeutral16;
  darkest.fL = std::min(darkest.fL, kLightestBlack);
  return darkest;
}

/// From L = 0 to white, along the line through the black.
Ramp RampThrough(const HuxLabPixel& black) {
  const auto chroma = [&](int32_t ofBlack, int32_t lightness) {
    // Chroma grows linearly from neutral at white. For a black with L = 8192 and 600 above
    // neutral, the slope is 600 * 32768 / 24576 = 800, which gives 600 again at that L and 800 at
    // L = 0. The clamp bounds the offset at L = 0.
    const int32_t slope = std::clamp<int32_t>((ofBlack - kHuxNeutral16) * kHuxOne16 / (kHuxOne16 - black.fL),
                                              -kHuxNeutral16, kHuxNeutral16);
    return static_cast<uint16_t>(kHuxNeutral16 + ((kHuxOne16 - lightness) * slope >> 15));
  };
  Ramp ramp;
  for (uint32_t i = 0; i < kRampSize; ++i) {
    const uint16_t lightness = Widen8To15(static_cast<uint8_t>(i));
    ramp[i] = {0, lightness, chroma(black.fA, lightness), chroma(black.fB, lightness)};
  }
  return ramp;
}

bool IsFaithfulAboveShadows(const Ramp& sent, const Ramp& back) {
  constexpr int32_t kTolerance = 4 * kHuxOne16 / 100;
  // Entries sent at or below the lowest fifth of the returned range are not tested: with returns
  // from 2000 to 32000, those above 8000 must come back within 1310.
  const int32_t shadows = back.front().fL + (back.back().fL - back.front().fL) / 5;
  return std::ranges::equal(sent, back, [=](const HuxLabPixel& a, const HuxLabPixel& b) {
    return a.fL <= shadows || std::abs(a.fL - b.fL) <= kTolerance;
  });
}

/// Where the parabola through the part of the ramp that lies within low..high of its range comes down to its floor.
double FootOfShadows(const Ramp& ramp, double low, double high) {
  HuxMatrix34 normal{};
  HuxTriple sums{};
  for (uint32_t i = 1; i + 1 < kRampSize; ++i) {
    const double x = i / (kRampSize - 1.0);
    // Relies on the caller having checked that the ramp ends lighter than it starts.
    const double y = static_cast<double>(ramp[i].fL - ramp.front().fL) / (ramp.back().fL - ramp.front().fL);
    if (y < low || y >= high) continue;
    const HuxTriple terms = {x * x, x, 1};
    for (size_t j = 0; j < 3; ++j) {
      for (size_t k = 0; k < 3; ++k) normal[j][k] += terms[j] * terms[k];
      sums[j] += terms[j] * y;
    }
  }
  const auto inverse = InvertMatrix34(normal);
  // normal[2][2] counts the points used, and a parabola needs three.
  if (normal[2][2] < 3 || !inverse) return 0;

  constexpr double kTiny = 1e-6;
  const auto [a, b, c] = ApplyMatrix34(*inverse, sums);
  if (std::abs(a) <= kTiny) return b <= kTiny ? 0 : -c / b;
  const double discriminant = b * b - 4 * a * c;
  // Here the slope 2ax + b equals the positive square root, so this is the rising crossing for
  // either sign of a. With a = 1, b = 0 and c = -0.01 it is 0.1.
  return discriminant <= 0 ? 0 : (std::sqrt(discriminant) - b) / (2 * a);
}

uint16_t FitBlackPoint(HuxTransform& roundTrip, const HuxLabPixel& estimate, RenderingIntent intent) {
  const Ramp sent = RampThrough(estimate);
  Ramp back;
  roundTrip.ConvertPixels(sent.data(), HuxLayout::kLab16, back.data(), HuxLayout::kLab16, kRampSize);
  if (back.back().fL <= back.front().fL) return 0;
  // Walks down from white so that no entry is lighter than the next: {5, 9, 7, 12} becomes {5, 7,
  // 7, 12}.
  for (uint32_t i = kRampSize - 1; i-- > 0;) back[i].fL = std::min(back[i].fL, back[i + 1].fL);

  if (intent == kRelative && IsFaithfulAboveShadows(sent, back)) return estimate.fL;
  const double foot = intent == kRelative ? FootOfShadows(back, 0.1, 0.5) : FootOfShadows(back, 0.03, 0.25);
  return RoundTo<uint16_t>(Clamp(foot, 0, 0.5) * kHuxOne16);
}

/// A press cannot take all inks at once, so its darkest colour is what the profile itself would print for black.
HuxLabPixel DarkestColor(const HuxProfile& profile, RenderingIntent intent) {
  const bool hasInkLimit = UsesInk(profile) && profile.IsOutputCapable();
  // The round trip starts in Lab, so DarkestRendering then sends L = 0 with neutral chroma instead
  // of solid inks.
  return DarkestRendering(*(hasInkLimit ? RoundTrip(profile, kPerceptual, intent) : ToLab(profile, intent)));
}

template <class Estimate>
uint16_t Remembered(HuxProfileMemos::BlackPoint& memo, const HuxProfile& profile, RenderingIntent intent,
                    Estimate estimate) {
  if (intent == kOfSource) intent = profile.Header().fIntent;
  if (intent == kAbsolute) return 0;
  // One intent is remembered at a time, and asking for another replaces it.
  if (!memo || memo->first != intent) memo = {intent, estimate(intent)};
  return memo->second;
}

}  // namespace

uint16_t SourceBlackPoint(const HuxProfile& profile, RenderingIntent intent) {
  return Remembered(profile.Memos().fSourceBlackPoint, profile, intent,
                    [&](RenderingIntent resolved) { return DarkestColor(profile, resolved).fL; });
}

uint16_t DestinationBlackPoint(const HuxProfile& profile, RenderingIntent intent) {
  const bool isGray = profile.Space() == HuxSpace::kGray;
  const bool isTabulatedDevice =
      UsesInk(profile) || ((isGray || profile.Space() == HuxSpace::kRGB) && profile.HasTables());
  if (!isTabulatedDevice) return SourceBlackPoint(profile, intent);

  return Remembered(profile.Memos().fDestinationBlackPoint, profile, intent, [&](RenderingIntent resolved) {
    // Only a relative fit can return the estimate itself, so the other intents do without
    // measuring it.
    const HuxLabPixel estimate = resolved == kRelative && !isGray ? DarkestColor(profile, kRelative) : HuxLabPixel();
    return FitBlackPoint(*RoundTrip(profile, resolved, kRelative), estimate, resolved);
  });
}
