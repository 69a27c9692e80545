#pragma once

#include <memory>
#include <string_view>

class dng_image;
class zv_host;

/// A picture among the engine's resources, in linear ProPhoto RGB or in grey; null if there is no such file. The caller
/// has made sure that the name stays within them.
std::unique_ptr<dng_image> ReadResourcePicture(zv_host& host, std::string_view name);

/// The same, with its transparency: one plane in which the type's range stands for opaque, or null without any.
struct zv_resource_picture {
  std::unique_ptr<dng_image> fColor;
  std::unique_ptr<dng_image> fAlpha;
};
zv_resource_picture ReadResourcePictureWithAlpha(zv_host& host, std::string_view name);
