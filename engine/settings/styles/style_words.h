#pragma once

// The standard words in the names of profiles, looks, presets and their groups, with the keys that translate them.

#include <span>
#include <string>
#include <string_view>

struct zv_style_word {
  std::string_view fWord;
  std::string fKey;  ///< "$$$/path=default text".
};

/// Whole names of profiles.
std::span<const zv_style_word> ProfileNameWords();
/// What follows "Corvane " or "Camera ".
std::span<const zv_style_word> ProfilePostfixWords();
/// The filters and variants that may end such a name, spelt out and abbreviated.
std::span<const zv_style_word> ProfilePostPostfixWords();
std::span<const zv_style_word> ProfileShortPostPostfixWords();
/// Of the built-in presets and their groups.
std::span<const zv_style_word> StyleWords();
