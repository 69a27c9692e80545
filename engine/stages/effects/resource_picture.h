#pragma once

#include <memory>
#include <string_view>

class dng_image;
class zv_host;

/// A picture among the engine's resources, in linear ProPhoto RGB or in grey; null if there is no such file. The caller
/// has made sure that the name stays within them. Defined with the readers.
std::unique_ptr<dng_image> ReadResourcePicture(zv_host& host, std::string_view name);
