#pragma once

#include <cstdint>
#include <functional>
#include <string_view>

class dng_stream;

/// Writes a file beside the path, on the disk and without a name where the file system allows, and then renames it, so
/// that whatever happens the path holds either all of the old content or all of the new, and a process that is killed
/// while writing leaves nothing behind. An existing file keeps its permissions, and a link to it stays a link. Raises
/// kErrorWriteFile, or what `write` raises.
void ReplaceFile(std::string_view path, uint32_t bufferSize, const std::function<void(dng_stream&)>& write);
