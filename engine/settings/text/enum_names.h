#pragma once

#include <cstddef>
#include <optional>
#include <span>
#include <string_view>

#include "foundation/text/ascii.h"

// For enumerations that count from zero and are stored by name.

/// Null for a value without a name.
template <class Enum>
constexpr const char* NameOfEnum(std::span<const char* const> names, Enum value) {
  const auto index = static_cast<size_t>(value);
  return index < names.size() ? names[index] : nullptr;
}

template <class Enum>
constexpr std::optional<Enum> EnumFromName(std::span<const char* const> names, std::string_view name,
                                           bool caseSensitive = true) {
  for (size_t index = 0; index < names.size(); ++index) {
    if (MatchesCString(names[index], name, caseSensitive)) return static_cast<Enum>(index);
  }
  return std::nullopt;
}
