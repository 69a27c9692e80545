#pragma once

#include "color/profiles/profile.h"
#include "color/transforms/engine_transform.h"

struct HuxTransformRequest {
  RenderingIntent fIntent = RenderingIntent::kRelative;
  /// Takes the source's darkest colour to the destination's. Never for the absolute intent.
  bool fBlackPointCompensation = false;
  /// Those that mean nothing for the two profiles are ignored.
  HuxBuildFlags fFlags = {};
};

/// The destination is null for a device link or an abstract profile, and for no other.
HuxTransformRef MakeTransformBetweenProfiles(const HuxProfile& src, const HuxProfile* dst,
                                             const HuxTransformRequest& request = {});

/// Marks the colours of the source that the destination cannot reproduce.
HuxTransformRef MakeGamutCheckBetweenProfiles(const HuxProfile& src, const HuxProfile& dst,
                                              const HuxTransformRequest& request = {});

/// With exactly these black points and flags, and no shortcut for equal profiles.
HuxTransformRef BuildProfileTransform(const HuxProfile& src, const HuxProfile* dst, RenderingIntent intent,
                                      HuxBlackPoints blackPoints = {}, const HuxBuildFlags& flags = {});

/// The same without turning inverted grey profiles round. A live transform of an equal key is shared.
HuxTransformRef BuildEngineTransform(const HuxProfile& src, const HuxProfile* dst, RenderingIntent intent,
                                     HuxBlackPoints blackPoints, const HuxBuildFlags& flags);

/// The L of the darkest colour that the profile gives, or can be given, with 32768 for 100; at most half of that.
uint16_t SourceBlackPoint(const HuxProfile& profile, RenderingIntent intent);
uint16_t DestinationBlackPoint(const HuxProfile& profile, RenderingIntent intent);
