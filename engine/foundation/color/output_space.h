#pragma once

#include <cstdint>
#include <span>
#include <string_view>

#include "foundation/color/color_space.h"
#include "foundation/core/ref_counted_block.h"
#include "foundation/text/string.h"

/// The space that a picture is rendered into: a built-in one, Lab, or any ICC profile. Cheap to copy.
class zv_output_color_space {
 public:
  explicit zv_output_color_space(ColorSpaceCode code = ColorSpaceCode::kSRGB) : fCode(code) {}

  void SetBuiltIn(ColorSpaceCode code) { *this = zv_output_color_space(code); }

  /// Chooses one of the spaces that are offered to the user by its exact name; false, and no change, for other names.
  bool SetByName(std::string_view name);

  /// For a profile that has been examined already (SetOutputICCProfile); the code is one of the three custom ones.
  void SetCustomProfile(ColorSpaceCode code, std::string_view name, std::span<const uint8_t> profile);

  ColorSpaceCode SpaceCode() const { return fCode; }
  bool IsCustom() const { return fCode >= ColorSpaceCode::kCustomGray && fCode <= ColorSpaceCode::kCustomCMYK; }

  /// A key for caches: the code of a built-in space, or a number that no other profile of this process has had.
  uint32_t Code() const { return IsCustom() ? fSerial : static_cast<uint32_t>(fCode); }

  /// Of a custom profile; otherwise empty.
  const dng_string& Name() const { return fName; }

  /// Empty for Lab and for built-in spaces without a profile.
  std::span<const uint8_t> ICCProfileData() const;

  bool IsPrinterProfile() const;
  bool IsPrintSpace() const { return fCode == ColorSpaceCode::kCustomCMYK || IsPrinterProfile(); }
  bool IsDisplaySpace() const { return !IsPrintSpace(); }

  /// The same choice of space: a custom one is known by its code and name, whatever its profile's bytes.
  bool operator==(const zv_output_color_space& other) const { return fCode == other.fCode && fName == other.fName; }

 private:
  ColorSpaceCode fCode;
  dng_string fName;
  dng_ref_counted_block fProfile;
  uint32_t fSerial = 0;
};
