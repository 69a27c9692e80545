#pragma once

#include "color/profiles/profile.h"

enum class HuxBuiltin : uint32_t {
  kSRGB = FourCC("sRGB"),
  kColorMatch = FourCC("cmat"),
  kLab = FourCC("LD50"),
  kConnectionXYZ = FourCC("pXYZ"),
  /// XYZ relative to D50, so that white is (1, 1, 1).
  kFlatXYZ = FourCC("fXYZ"),

  // Video, with all codes, with 16 to 235 of 8 bits, and with 64 to 940 of 10.
  kHDTV = FourCC("r7hf"),
  kHDTVStudio8 = FourCC("r7hs"),
  kHDTVStudio10 = FourCC("r7hS"),
  kNTSC = FourCC("r6nf"),
  kNTSCStudio8 = FourCC("r6ns"),
  kNTSCStudio10 = FourCC("r6nS"),
  kPAL = FourCC("r6pf"),
  kPALStudio8 = FourCC("r6ps"),
  kPALStudio10 = FourCC("r6pS"),
};

/// Raises "uPrC" for an unknown id.
HuxProfileRef BuiltinProfile(HuxGlobals& globals, HuxBuiltin id);

/// A scene-referred version 4 profile, for one of the video ids.
HuxProfileRef HuxMakeVideoProfile(HuxGlobals& globals, HuxBuiltin id);

/// The Lab profile with the encoding of 16-bit tables.
HuxProfileRef LabProfile16(HuxGlobals& globals);

bool IsFlatXYZ(const HuxProfile& profile);

/// A profile of web-offset printing on coated paper, for CMYK pictures that bring none. It comes from a simple model
/// of the inks, not from measurements.
std::span<const uint8_t> DefaultPressProfile();
