/*
 * Keeps the translations in the order in which they were added and searches them from the front,
 * so the earliest match wins and a later duplicate is never reached.
 */
#include "foundation/text/local_string.h"

#include <utility>

namespace {

constexpr uint32_t kMaxLanguageBytes = 255;
constexpr size_t kLanguageLength = 2;           // "de"
constexpr size_t kLanguageAndRegionLength = 5;  // "de-AT"

}  // namespace

void dng_local_string::AddTranslation(std::string_view language, std::string_view text) {
  Translation translation{dng_string(language), dng_string(text)};
  translation.language.Truncate(kMaxLanguageBytes);
  fTranslations.push_back(std::move(translation));
}

void dng_local_string::Truncate(uint32_t maxBytes) {
  fDefaultText.Truncate(maxBytes);
  for (Translation& translation : fTranslations) translation.text.Truncate(maxBytes);
}

// The result refers to a member of this object, so changing the texts or adding a translation can
// invalidate it.
const dng_string& dng_local_string::LocalText(std::string_view language) const {
  const auto firstStartingWith = [this](std::string_view prefix) -> const dng_string* {
    for (const Translation& translation : fTranslations) {
      if (translation.language.StartsWith(prefix)) return &translation.text;
    }
    return nullptr;
  };
  const dng_string* text = language.size() >= kLanguageAndRegionLength ? firstStartingWith(language) : nullptr;
  // A translation for another region will do: "de-CH" finds "de-DE" if that is the first entry
  // starting with "de".
  if (!text && language.size() >= kLanguageLength) text = firstStartingWith(language.substr(0, kLanguageLength));
  return text ? *text : fDefaultText;
}
