#pragma once

// Version 2 display profiles for spaces that are known only by numbers. Impossible ones raise "parm".

#include "color/profiles/profile.h"

class HuxString;

struct HuxGrayDisplayDesc {
  double fGamma;
  HuxTriple fWhite;
  HuxTriple fBlack = {};
};

struct HuxDisplayProfileOptions {
  RenderingIntent fIntent = RenderingIntent::kRelative;
  /// One that is empty raises "bDes".
  const HuxString* fDescription = nullptr;
  std::optional<HuxDateTime> fDate = {};
};

HuxProfileRef HuxBuildGrayDisplayProfile(HuxGlobals& globals, const HuxGrayDisplayDesc& display,
                                         const HuxDisplayProfileOptions& options = {});
HuxProfileRef HuxBuildRGBDisplayProfile(HuxGlobals& globals, const HuxColorants& colorants,
                                        const HuxDisplayProfileOptions& options = {});
HuxProfileRef HuxBuildRGBDisplayProfile(HuxGlobals& globals, const HuxRGBDisplayDesc& display,
                                        const HuxDisplayProfileOptions& options = {});
