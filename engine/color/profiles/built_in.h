#pragma once

#include "color/profiles/profile.h"

enum class HuxBuiltin : uint32_t {
  kSRGB = FourCC("sRGB"),
  kColorMatch = FourCC("cmat"),
  kLab = FourCC("LD50"),
  kConnectionXYZ = FourCC("pXYZ"),
  /// XYZ relative to D50, so that white is (1, 1, 1).
  kFlatXYZ = FourCC("fXYZ"),
};

/// Raises "uPrC" for an unknown id.
HuxProfileRef BuiltinProfile(HuxGlobals& globals, HuxBuiltin id);

/// The Lab profile with the encoding of 16-bit tables.
HuxProfileRef LabProfile16(HuxGlobals& globals);

bool IsFlatXYZ(const HuxProfile& profile);

/// A profile of web-offset printing on coated paper, for CMYK pictures that bring none. It comes from a simple model
/// of the inks, not from measurements.
std::span<const uint8_t> DefaultPressProfile();
