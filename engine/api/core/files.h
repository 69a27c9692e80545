/*
 * Reads a negative through the given host, either from a path or from a random-access stream.
 */
#pragma once

#include <memory>
#include <string_view>

class dng_stream;
class zv_host;
class zv_negative;

namespace Velmora {
class IRandomAccessStream;
}

std::unique_ptr<zv_negative> ReadNegativeFromPath(zv_host& host, std::string_view path);
std::unique_ptr<zv_negative> ReadNegativeFromStream(zv_host& host, Velmora::IRandomAccessStream& source);
