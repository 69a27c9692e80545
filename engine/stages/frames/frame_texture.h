#pragma once

#include <array>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <vector>

#include "foundation/core/rect.h"
#include "settings/frames/frame_description.h"

class zv_host;

/// Pixels of a texture in the linear working space.
struct FramePlanes {
  int32_t fRows = 0;
  int32_t fCols = 0;
  std::array<std::vector<float>, 3> fColor;
  std::vector<float> fAlpha;  ///< 0..1; empty where the texture is opaque.

  size_t Index(int32_t row, int32_t col) const { return size_t(row) * fCols + col; }
};

/// A texture file as it was read, and halved again and again, so that it can be laid small without aliasing. The
/// halves are made when a size first asks for them.
class FrameTextureFile {
 public:
  explicit FrameTextureFile(FramePlanes planes) { fLevels.push_back(std::move(planes)); }

  const FramePlanes& Full() const {
    const std::lock_guard lock(fMutex);
    return fLevels.front();
  }
  /// The smallest level that is not smaller than `size`.
  const FramePlanes& LevelFor(dng_point size) const;

 private:
  mutable std::mutex fMutex;
  mutable std::deque<FramePlanes> fLevels;  ///< Only grows, and keeps its levels where they are.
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

/// Pixels of a laid texture along a line, as planes.
struct FrameTextureLine {
  static constexpr int32_t kLength = 256;
  std::array<std::array<float, kLength>, 3> fColor;
  std::array<float, kLength> fAlpha;
};

/// A texture as a frame lays it: `fSize` pixels of the render that repeat, taken from the nearest of the file's levels.
class FrameTexture {
 public:
  FrameTexture() = default;
  FrameTexture(std::shared_ptr<const FramePlanes> planes, dng_point size);

  bool IsEmpty() const { return !fPlanes || fSize.v <= 0 || fSize.h <= 0; }
  /// Laid pixel for pixel, without resampling.
  bool IsOwnSize() const { return fPlanes && fSize == dng_point(fPlanes->fRows, fPlanes->fCols); }
  dng_point Size() const { return fSize; }
  const FramePlanes& Planes() const { return *fPlanes; }

  /// Takes a copy of the planes that it may change.
  FramePlanes& OwnPlanes();

  /// The colour and the alpha at a pixel of the laid texture, 0 <= col < Size().h and 0 <= row < Size().v. Where the
  /// alpha is 0 the colour is 0: it cannot show.
  void Sample(int32_t row, int32_t col, float& red, float& green, float& blue, float& alpha) const {
    // Bilinear, between the pixel centres of the planes, across the edges to the other side. Weights of 0 take the
    // first pixel as it is.
    const FramePlanes& p = *fPlanes;
    const Tap across = fColumnTaps[col], down = fRowTaps[row];
    const size_t i00 = p.Index(down.first, across.first), i01 = p.Index(down.first, across.second);
    const size_t i10 = p.Index(down.second, across.first), i11 = p.Index(down.second, across.second);
    const auto mix = [&](const float* s) {
      const float upper = s[i00] + (s[i01] - s[i00]) * across.weight;
      const float lower = s[i10] + (s[i11] - s[i10]) * across.weight;
      return upper + (lower - upper) * down.weight;
    };
    alpha = p.fAlpha.empty() ? 1.0f : mix(p.fAlpha.data());
    if (alpha == 0) {
      red = green = blue = 0;
      return;
    }
    red = mix(p.fColor[0].data());
    green = mix(p.fColor[1].data());
    blue = mix(p.fColor[2].data());
  }

  /// Samples `count` pixels, at most a line's, into `line`: the first at (row, col), each next one a pixel on by
  /// `rowStep` and `colStep` (-1, 0 or 1), across the edges to the other side, which leaves (row, col) at the pixel
  /// after the last. The same values as `Sample`.
  void SampleLine(uint32_t& row, uint32_t& col, int32_t rowStep, int32_t colStep, int32_t count,
                  FrameTextureLine& line) const;

 private:
  /// The two pixels of the planes between which a pixel of the laid texture falls, and the share of the second.
  struct Tap {
    int32_t first;
    int32_t second;
    float weight;
  };
  static std::vector<Tap> Taps(int32_t laid, int32_t planes);
  /// `SampleLine` with steps that are known here, or with those given where both are 0.
  template <int32_t RowStep, int32_t ColStep>
  void SampleSteps(uint32_t& row, uint32_t& col, int32_t count, FrameTextureLine& line, int32_t rowStep = 0,
                   int32_t colStep = 0) const;

  std::shared_ptr<const FramePlanes> fPlanes;
  dng_point fSize;
  std::vector<Tap> fColumnTaps;
  std::vector<Tap> fRowTaps;
};

/// Reads a texture from the frame textures among the engine's resources, once for a while: the files do not change.
/// Null when there is no such file or its name would lead out of their folder.
std::shared_ptr<const FrameTextureFile> ReadFrameTexture(zv_host& host, const std::string& name);

/// The description's texture, laid at the size that `sizing` gives it. Empty when there is none, or the size is empty.
FrameTexture LoadFrameTexture(zv_host& host, const frameParamTexture& texture, const FrameTextureSizing& sizing);

/// Turns every pixel's hue by `shift` sixths of the circle.
void ShiftTextureHue(FramePlanes& planes, float shift);

/// Recolours the pixels that the map names: a key's hue of 7 stands for any hue, and a value's hue of 7 for `shift`;
/// a value's saturation or brightness of 7 keeps the pixel's own.
void MapTextureColors(FramePlanes& planes, float shift, const TextureColorMap& map);
