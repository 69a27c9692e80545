#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "foundation/text/string.h"

/// A default text with its translations.
class dng_local_string {
 public:
  struct Translation {
    dng_string language;  ///< A tag such as "de-DE".
    dng_string text;

    bool operator==(const Translation&) const = default;
  };

  dng_local_string() = default;
  explicit dng_local_string(std::string_view defaultText) : fDefaultText(defaultText) {}

  /// Drops the translations, which SetDefaultText keeps.
  void Set(std::string_view defaultText) { *this = dng_local_string(defaultText); }
  void SetDefaultText(std::string_view text) { fDefaultText.Set(text); }
  void AddTranslation(std::string_view language, std::string_view text);
  void Clear() { *this = {}; }

  /// Cuts the default text and every translation.
  void Truncate(uint32_t maxBytes);

  bool IsEmpty() const { return fDefaultText.IsEmpty(); }
  bool NotEmpty() const { return !IsEmpty(); }
  const dng_string& DefaultText() const { return fDefaultText; }
  const std::vector<Translation>& Translations() const { return fTranslations; }

  /// The translation for the language and region, else for the language alone, else the default text.
  const dng_string& LocalText(std::string_view language) const;

  bool operator==(const dng_local_string&) const = default;

 private:
  dng_string fDefaultText;
  std::vector<Translation> fTranslations;
};
