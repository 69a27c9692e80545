#pragma once

#include <cstdio>
#include <functional>
#include <string_view>

/// Receives the engine's log, as UTF-8 and one call at a time. Without one, log text is not even formatted.
using LogCallback = std::function<void(std::string_view text)>;
void SetLogCallback(LogCallback callback);

void WriteLogLine(std::string_view text);

/// Returns the length of the formatted text, of which the first 16,383 bytes are logged; 0 without a callback.
[[gnu::format(printf, 1, 2)]] int LogPrintf(const char* format, ...);
/// As LogPrintf for standard output and standard error; any other file is written to.
[[gnu::format(printf, 2, 3)]] int LogFilePrintf(std::FILE* file, const char* format, ...);
