#include "stages/frames/frame_texture.h"

#include <cmath>
#include <memory>
#include <string>

#include "foundation/core/scalar.h"
#include "foundation/host/engine_host.h"
#include "foundation/image/image.h"
#include "kernels/color/hue.h"
#include "stages/effects/resource_picture.h"

namespace {

constexpr float kAnyHue = 7;
constexpr float kSaturationTolerance = 0.01f;
constexpr int32_t kRowsPerStrip = 16;

/// The image's first planes into float planes of that size, through the host's resampling.
std::vector<std::vector<float>> Resampled(zv_host& host, const dng_image& source, uint32_t planes, dng_point size) {
  const dng_rect bounds(size);
  std::unique_ptr<dng_image> scaled = host.Make_dng_image(bounds, planes, PixelType::kFloat);
  host.ResampleImage(source, *scaled);

  std::vector<std::vector<float>> result(planes, std::vector<float>(size_t(size.v) * size.h));
  for (uint32_t plane = 0; plane < planes; ++plane) {
    dng_pixel_buffer buffer;
    buffer.fArea = bounds;
    buffer.fPlane = plane;
    buffer.fPlanes = 1;
    buffer.fRowStep = size.h;
    buffer.fColStep = 1;
    buffer.fPlaneStep = 1;
    buffer.fPixelType = PixelType::kFloat;
    buffer.fData = result[plane].data();
    scaled->Get(buffer);
  }
  return result;
}

struct Hsv {
  float h, s, v;
};

Hsv ToHsv(float r, float g, float b) {
  const float high = std::max({r, g, b}), low = std::min({r, g, b}), chroma = high - low;
  if (chroma <= 0) return {0, 0, high};
  float hue = high == r ? (g - b) / chroma : high == g ? (b - r) / chroma + 2 : (r - g) / chroma + 4;
  if (hue < 0) hue += 6;
  return {hue, chroma / high, high};
}

std::array<float, 3> FromHsv(Hsv color) {
  const auto [h, s, v] = color;
  if (s <= 0) return {v, v, v};
  const float hue = h < 0 ? h + 6 : h >= 6 ? h - 6 : h;
  const int sector = static_cast<int>(hue);
  const float f = hue - sector, p = (1 - s) * v, q = (1 - f * s) * v, t = (1 - (1 - f) * s) * v;
  switch (sector) {
    case 0: return {v, t, p};
    case 1: return {q, v, p};
    case 2: return {p, v, t};
    case 3: return {p, q, v};
    case 4: return {t, p, v};
    default: return {v, p, q};
  }
}

}  // namespace

dng_point FrameTextureSizing::For(dng_point texture) const {
  const auto whole = [](double length) { return TruncateTo<int32_t>(length); };
  const auto [th, tw] = std::pair(int64_t{texture.v}, int64_t{texture.h});
  if (!fByPiece) return {whole(th * double(fScale)), whole(tw * double(fScale))};
  const int32_t width = whole(fSpanX), height = whole(fSpanY);
  switch (fFillMode) {
    case 0: return {SaturateTo<int32_t>(width * th / tw), width};
    case 1: return {height, SaturateTo<int32_t>(height * tw / th)};
    case 2: return {height, width};
    case 3: return {texture.v, width};
    default: return {height, texture.h};
  }
}

FrameTexture LoadFrameTexture(zv_host& host, const frameParamTexture& description, const FrameTextureSizing& sizing) {
  FrameTexture texture;
  if (description.texture_file.empty() || !IsSafeTextureName(description.texture_file)) return texture;
  const zv_resource_picture picture = ReadResourcePictureWithAlpha(host, "borders/" + description.texture_file);
  if (!picture.fColor || picture.fColor->Bounds().IsEmpty()) return texture;
  const dng_point size = sizing.For(picture.fColor->Size());
  if (size.v <= 0 || size.h <= 0) return texture;

  // A grey texture has one plane, which stands for all three.
  const uint32_t planes = picture.fColor->Planes() >= 3 ? 3 : 1;
  std::vector<std::vector<float>> color = Resampled(host, *picture.fColor, planes, size);
  for (uint32_t plane = 0; plane < 3; ++plane) texture.fColor[plane] = color[std::min(plane, planes - 1)];
  if (picture.fAlpha && !picture.fAlpha->Bounds().IsEmpty()) {
    texture.fAlpha = std::move(Resampled(host, *picture.fAlpha, 1, size).front());
  }
  texture.fRows = size.v;
  texture.fCols = size.h;
  return texture;
}

void ShiftTextureHue(FrameTexture& texture, float shift) {
  std::array<std::vector<float>, 4> hueForm;
  const auto cols = static_cast<uint32_t>(texture.fCols);
  for (std::vector<float>& plane : hueForm) plane.resize(size_t(kRowsPerStrip) * cols);
  for (int32_t top = 0; top < texture.fRows; top += kRowsPerStrip) {
    const AreaSize size{static_cast<uint32_t>(std::min(kRowsPerStrip, texture.fRows - top)), cols};
    const ptrdiff_t offset = ptrdiff_t{top} * cols;
    const PlaneSet<float, 3> rgb{
        {texture.fColor[0].data() + offset, texture.fColor[1].data() + offset, texture.fColor[2].data() + offset},
        cols};
    const PlaneSet<float, 4> hue{{hueForm[0].data(), hueForm[1].data(), hueForm[2].data(), hueForm[3].data()}, cols};
    gHueKernels.RGBToHueMinMax32(rgb, hue, size);
    for (float& h : std::span(hueForm[2]).first(size_t(size.fRows) * cols)) {
      h += shift;
      h += h > 6 ? -6.0f : h < 0 ? 6.0f : 0.0f;
    }
    const PlaneSet<const float, 3> minMaxHue{{hueForm[0].data(), hueForm[1].data(), hueForm[2].data()}, cols};
    gHueKernels.HueMinMaxToRGB32(minMaxHue, rgb, size);
  }
}

void MapTextureColors(FrameTexture& texture, float shift, const TextureColorMap& map) {
  auto& [red, green, blue] = texture.fColor;
  for (size_t i = 0; i < red.size(); ++i) {
    Hsv color = ToHsv(red[i], green[i], blue[i]);
    for (const auto& [key, value] : map) {
      const bool matches = std::abs(color.s - key.texture_component_key_saturation) <= kSaturationTolerance &&
                           std::abs(color.v - key.texture_component_key_brightness) <= kSaturationTolerance &&
                           (key.texture_component_key_hue == color.h || key.texture_component_key_hue == kAnyHue);
      if (!matches) continue;
      if (value.enabled) {
        const float turn = value.texture_component_value_hue == kAnyHue ? shift : value.texture_component_value_hue;
        if (value.texture_component_value_saturation != kAnyHue) color.s = value.texture_component_value_saturation;
        if (value.texture_component_value_brightness != kAnyHue) color.v = value.texture_component_value_brightness;
        color.h += turn;
        if (color.h > 6) color.h -= 6;
        const auto [r, g, b] = FromHsv(color);
        red[i] = r, green[i] = g, blue[i] = b;
      }
      break;
    }
  }
}
