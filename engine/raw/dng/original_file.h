#pragma once

#include <memory>

class dng_memory_block;
class dng_stream;
class zv_host;

/// The whole stream and the host's companion thumbnail, compressed as the DNG tag OriginalRawFileData holds them.
std::unique_ptr<dng_memory_block> PackOriginalFile(zv_host& host, dng_stream& stream);
