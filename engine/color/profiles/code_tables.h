#pragma once

// The 8-bit encodings of older profiles, as they stood before either had a euro sign.

#include <string>
#include <string_view>

std::u16string DecodeMacRoman(std::string_view text);
std::u16string DecodeWindowsText(std::string_view text);

/// Printable ASCII: "e" for an accented one, "TM", and the code in brackets where nothing is near.
std::string TransliterateToASCII(std::u16string_view text);
