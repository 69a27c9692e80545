/*
 * Holds the choice of output space and finds the ICC profile that belongs to it. The setters build
 * a fresh object and assign it whole, so no name, profile or serial of an earlier choice lingers.
 */
#include "foundation/color/output_space.h"

#include <atomic>

#include "foundation/color/built_in_profiles.h"
#include "foundation/core/byte_order.h"
#include "foundation/core/errors.h"

namespace {

using enum ColorSpaceCode;

constexpr ColorSpaceCode kOfferedSpaces[] = {kCorvaneRGB, kColorMatch, kDCIP3,       kDisplayP3,   kProPhoto,
                                             kRec2020,    kSRGB,       kGrayGamma18, kGrayGamma22, kLab};

// Starts above every code.
std::atomic<uint32_t> gNextSerial = 22;

}  // namespace

bool zv_output_color_space::SetByName(std::string_view name) {
  for (const ColorSpaceCode code : kOfferedSpaces) {
    if (name != (code == kLab ? "Lab Color" : BuiltInProfileName(code))) continue;
    SetBuiltIn(code);
    return true;
  }
  return false;
}

void zv_output_color_space::SetCustomProfile(ColorSpaceCode code, std::string_view name,
                                             std::span<const uint8_t> profile) {
  zv_output_color_space custom(code);
  // Checked before anything is assigned, so a code that is not custom leaves the current choice
  // alone.
  Require(custom.IsCustom());
  custom.fName.Set(name);
  custom.fProfile = dng_ref_counted_block(profile);
  // Setting the same profile again also takes a new number. The counter is atomic, so two threads
  // cannot draw the same one.
  custom.fSerial = gNextSerial++;
  *this = std::move(custom);
}

std::span<const uint8_t> zv_output_color_space::ICCProfileData() const {
  const dng_color_space* builtIn = GetColorSpaceByCode(fCode);
  return builtIn ? builtIn->ICCProfile() : fProfile.Span();
}

bool zv_output_color_space::IsPrinterProfile() const {
  constexpr size_t kDeviceClassOffset = 12;
  // Built-in spaces leave fProfile empty and fail the size test, which also keeps substr from
  // raising on a short profile.
  const std::string_view bytes = AsText(fProfile.Span());
  return fCode != kCustomGray && bytes.size() > kDeviceClassOffset &&
         bytes.substr(kDeviceClassOffset).starts_with("prtr");
}
