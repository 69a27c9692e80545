#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

class HuxProfile;

struct HuxLocalizedEntry {
  std::u16string fText;
  /// Two letters each, the first in the high byte; 0 when unknown.
  uint16_t fLanguage = 0;
  uint16_t fCountry = 0;
};

/// A text of a profile in any number of languages, and in printable ASCII.
class HuxString {
 public:
  HuxString() = default;

  /// Where `ascii` is empty or not printable, the default text is transliterated.
  explicit HuxString(std::vector<HuxLocalizedEntry> entries, std::string_view ascii = {});
  explicit HuxString(std::u16string text, std::string_view ascii = {})
      : HuxString(std::vector<HuxLocalizedEntry>{{std::move(text)}}, ascii) {}

  const std::string& EightBitText() const { return fEightBit; }

  /// The text of that language and country, else one of that language; or null.
  const std::u16string* Find(uint32_t language, uint32_t country) const;

  /// American English, else any English, else the first; null when there is no entry.
  const std::u16string* DefaultUnicode() const;

 private:
  std::vector<HuxLocalizedEntry> fEntries;
  std::string fEightBit;
};

/// Reads a tag of the type "desc", "mluc" or "text", taking any other for "desc". The platform of the profile's
/// header decides what bytes beyond ASCII mean. Raises "bPro".
HuxString HuxDecodeTextTag(std::span<const uint8_t> tag, uint32_t platform);

/// Raises "bPro" when the profile has no description, and "bDes" when it is damaged or empty.
HuxString ReadDescription(const HuxProfile& profile);
