#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "foundation/core/rect.h"
#include "settings/frames/frame_description.h"

class zv_host;

/// A texture at the size at which a frame lays it, in the linear working space.
struct FrameTexture {
  int32_t fRows = 0;
  int32_t fCols = 0;
  std::array<std::vector<float>, 3> fColor;
  std::vector<float> fAlpha;  ///< 0..1; empty where the texture is opaque.

  bool IsEmpty() const { return fRows <= 0 || fCols <= 0; }
};

/// The size at which a frame lays a texture, from the texture's own.
struct FrameTextureSizing {
  /// Laid over a piece whose rectangle spans these pixels, as its fill mode says; otherwise at the picture's scale.
  bool fByPiece = false;
  float fScale = 1;
  double fSpanX = 0;
  double fSpanY = 0;
  int32_t fFillMode = -1;

  dng_point For(dng_point textureSize) const;
};

/// Reads the description's texture from the frame textures among the engine's resources and scales it. Empty when
/// there is no such file, when its name would lead out of their folder or when the size comes out empty.
FrameTexture LoadFrameTexture(zv_host& host, const frameParamTexture& texture, const FrameTextureSizing& sizing);

/// Turns every pixel's hue by `shift` sixths of the circle.
void ShiftTextureHue(FrameTexture& texture, float shift);

/// Recolours the pixels that the map names: a key's hue of 7 stands for any hue, and a value's hue of 7 for `shift`;
/// a value's saturation or brightness of 7 keeps the pixel's own.
void MapTextureColors(FrameTexture& texture, float shift, const TextureColorMap& map);
