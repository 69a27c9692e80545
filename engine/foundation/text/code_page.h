#pragma once

#include <string>
#include <string_view>

std::string Windows1252ToUTF8(std::string_view text);

/// Characters that the code page lacks become question marks.
std::string UTF8ToWindows1252(std::string_view text);

/// Bytes without a meaning become the replacement character. Empty when the system has no converter.
std::string JapaneseEUCToUTF8(std::string_view text);
