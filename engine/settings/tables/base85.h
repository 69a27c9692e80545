#pragma once

// Four bytes as five characters, the least significant first, from an alphabet that XML need not escape.

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

std::string EncodeBase85(std::span<const uint8_t> bytes);

/// Skips characters that are not of the alphabet.
std::vector<uint8_t> DecodeBase85(std::string_view text);
