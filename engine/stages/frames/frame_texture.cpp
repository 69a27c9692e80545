/*
 * Reads border textures, prepares them at the size a frame needs, and samples or recolours them.
 * LoadFrameTexture gets a file through ReadFrameTexture, which keeps recent ones in memory, works
 * out the laid size with FrameTextureSizing::For and takes a level suited to it from LevelFor. The
 * resulting FrameTexture holds tables of sample positions, and SampleLine walks them with the
 * texture repeating. Levels are shared with the cache, so OwnPlanes must make a private copy
 * before ShiftTextureHue or MapTextureColors changes colours in place.
 */
#include "stages/frames/frame_texture.h"

#include <cmath>
#include <list>
#include <memory>
#include <mutex>
#include <string>

#include "foundation/core/scalar.h"
#include "foundation/host/engine_host.h"
#include "foundation/image/image.h"
#include "kernels/color/hue.h"
#include "stages/effects/resource_picture.h"

namespace {

// Outside the range of ToHsv's hues, 0 up to 6, so it cannot be mistaken for a real one.
constexpr float kAnyHue = 7;
constexpr float kSaturationTolerance = 0.01f;
// Hues are shifted in strips of this many rows, so the four scratch planes need not hold a whole
// texture.
constexpr int32_t kRowsPerStrip = 16;

/// A textures' worth of files: the largest style lays eight.
constexpr size_t kCachedFiles = 12;
/// Levels stop before either side becomes smaller than this.
constexpr int32_t kSmallestLevel = 8;

/// One plane of an image, with the type's range standing for 1.
std::vector<float> ReadPlane(const dng_image& image, uint32_t plane) {
  const dng_point size = image.Size();
  std::vector<float> samples(size_t(size.v) * size.h);
  dng_pixel_buffer buffer;
  buffer.fArea = image.Bounds();
  buffer.fPlane = plane;
  buffer.fPlanes = 1;
  buffer.fRowStep = size.h;
  buffer.fColStep = 1;
  buffer.fPlaneStep = 1;
  buffer.fPixelType = PixelType::kFloat;
  buffer.fData = samples.data();
  image.Get(buffer);
  return samples;
}

/// Each pixel the mean of four; a last odd row or column is counted twice. The texture repeats, so the halves do.
std::vector<float> Halved(const std::vector<float>& plane, int32_t rows, int32_t cols) {
  // Integer halves round down: five columns give two, made from columns 0 to 3. Both sides must be
  // at least 2, which LevelFor ensures by stopping at kSmallestLevel.
  const int32_t halfRows = rows / 2, halfCols = cols / 2;
  std::vector<float> half(size_t(halfRows) * halfCols);
  for (int32_t row = 0; row < halfRows; ++row) {
    const float* top = &plane[size_t(2 * row) * cols];
    const float* bottom = top + cols;
    for (int32_t col = 0; col < halfCols; ++col) {
      half[size_t(row) * halfCols + col] =
          0.25f * (top[2 * col] + top[2 * col + 1] + bottom[2 * col] + bottom[2 * col + 1]);
    }
  }
  return half;
}

std::shared_ptr<const FrameTextureFile> ReadFile(zv_host& host, const std::string& name) {
  const zv_resource_picture picture = ReadResourcePictureWithAlpha(host, "borders/" + name);
  if (!picture.fColor || picture.fColor->Bounds().IsEmpty()) return nullptr;
  const dng_point size = picture.fColor->Size();
  FramePlanes planes{size.v, size.h, {}, {}};
  // A grey texture has one plane, which stands for all three.
  const uint32_t colorPlanes = picture.fColor->Planes() >= 3 ? 3 : 1;
  for (uint32_t plane = 0; plane < 3; ++plane) {
    planes.fColor[plane] = ReadPlane(*picture.fColor, std::min(plane, colorPlanes - 1));
  }
  // Alpha of another size is dropped, and SampleSteps takes an empty fAlpha as fully opaque.
  if (picture.fAlpha && picture.fAlpha->Size() == size) planes.fAlpha = ReadPlane(*picture.fAlpha, 0);
  return std::make_shared<const FrameTextureFile>(std::move(planes));
}

struct Hsv {
  float h, s, v;
};

// Hue counts sixths of a turn. For (1, 0.5, 0) the chroma is 1 and the hue 0.5; for (1, 0, 0.5) it
// is −0.5, which becomes 5.5.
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
  // Accepts a hue up to one turn outside the range, such as 6 itself, which becomes 0; the sector
  // must come out as 0 to 5.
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

const FramePlanes& FrameTextureFile::LevelFor(dng_point size) const {
  // The method is const but may append levels, so the lock covers both the search and the halving,
  // and two threads cannot build the same level.
  const std::lock_guard lock(fMutex);
  size_t index = 0;
  for (;;) {
    const FramePlanes& level = fLevels[index];
    // The sides of the next level, tested before it is built. A file 1024 pixels square, asked for
    // 300, gives 512, since 256 would be too small; asked for more than 512, it gives the full
    // size.
    const int32_t rows = level.fRows / 2, cols = level.fCols / 2;
    // Levels stop before either side becomes smaller than the least; none may be smaller than the size.
    if (rows < std::max(kSmallestLevel, size.v) || cols < std::max(kSmallestLevel, size.h)) return level;
    if (++index == fLevels.size()) {
      FramePlanes next{rows, cols, {}, {}};
      for (size_t k = 0; k < 3; ++k) next.fColor[k] = Halved(level.fColor[k], level.fRows, level.fCols);
      if (!level.fAlpha.empty()) next.fAlpha = Halved(level.fAlpha, level.fRows, level.fCols);
      fLevels.push_back(std::move(next));
    }
  }
}

dng_point FrameTextureSizing::For(dng_point texture) const {
  const auto whole = [](double length) { return TruncateTo<int32_t>(length); };
  const auto [th, tw] = std::pair(int64_t{texture.v}, int64_t{texture.h});
  if (!fByPiece) return {whole(th * double(fScale)), whole(tw * double(fScale))};
  const int32_t width = whole(fSpanX), height = whole(fSpanY);
  switch (fFillMode) {
    // Keeps the proportions: a texture 100 high and 400 wide, laid 200 wide, becomes 200 · 100 /
    // 400 = 50 high. The next case does the same from the height.
    case 0: return {SaturateTo<int32_t>(width * th / tw), width};
    case 1: return {height, SaturateTo<int32_t>(height * tw / th)};
    case 2: return {height, width};
    case 3: return {texture.v, width};
    default: return {height, texture.h};
  }
}

// The tap tables read fPlanes, so that member has to be declared, and thereby initialised, before
// them.
FrameTexture::FrameTexture(std::shared_ptr<const FramePlanes> planes, dng_point size)
    : fPlanes(std::move(planes)),
      fSize(size),
      fColumnTaps(Taps(size.h, fPlanes->fCols)),
      fRowTaps(Taps(size.v, fPlanes->fRows)) {}

std::vector<FrameTexture::Tap> FrameTexture::Taps(int32_t laid, int32_t planes) {
  std::vector<Tap> taps(laid);
  const double step = double(planes) / laid;
  for (int32_t i = 0; i < laid; ++i) {
    // Lines up pixel centres. With 4 pixels laid over 2, the step is 0.5 and the first position
    // −0.25. Floor gives −1, which wraps to pixel 1, followed by pixel 0 with weight 0.75;
    // truncation would give a negative weight.
    const double position = (i + 0.5) * step - 0.5;
    const auto first = static_cast<int32_t>(std::floor(position));
    const int32_t wrapped = first < 0 ? planes - 1 : std::min(first, planes - 1);
    taps[i] = {wrapped, wrapped + 1 == planes ? 0 : wrapped + 1, static_cast<float>(position - first)};
  }
  return taps;
}

// On entry `row` and `col` are the first sample's position and must lie inside the laid size; they
// come back one step past the last sample, so the next call can go on from there.
void FrameTexture::SampleLine(uint32_t& row, uint32_t& col, int32_t rowStep, int32_t colStep, int32_t count,
                              FrameTextureLine& line) const {
  // With the steps fixed, the compiler keeps what one direction does not change out of the loop.
  if (rowStep == 0 && colStep == 1) return SampleSteps<0, 1>(row, col, count, line);
  if (rowStep == 0 && colStep == -1) return SampleSteps<0, -1>(row, col, count, line);
  if (rowStep == 1 && colStep == 0) return SampleSteps<1, 0>(row, col, count, line);
  if (rowStep == -1 && colStep == 0) return SampleSteps<-1, 0>(row, col, count, line);
  SampleSteps<0, 0>(row, col, count, line, rowStep, colStep);
}

template <int32_t RowStep, int32_t ColStep>
void FrameTexture::SampleSteps(uint32_t& row, uint32_t& col, int32_t count, FrameTextureLine& line, int32_t rowStep,
                               int32_t colStep) const {
  const FramePlanes& p = *fPlanes;
  const auto rows = static_cast<uint32_t>(fSize.v), cols = static_cast<uint32_t>(fSize.h);
  const float* alphas = p.fAlpha.empty() ? nullptr : p.fAlpha.data();
  const float *red = p.fColor[0].data(), *green = p.fColor[1].data(), *blue = p.fColor[2].data();
  if constexpr (RowStep != 0 || ColStep != 0) rowStep = RowStep, colStep = ColStep;
  const auto next = [](uint32_t at, int32_t step, uint32_t period) {
    return step > 0 ? (at + 1 == period ? 0 : at + 1) : step < 0 ? (at == 0 ? period - 1 : at - 1) : at;
  };
  // Along a column, the column's taps stay; along a row, the row's.
  const Tap firstAcross = fColumnTaps[col], firstDown = fRowTaps[row];
  for (int32_t k = 0; k < count; ++k, row = next(row, rowStep, rows), col = next(col, colStep, cols)) {
    const Tap across = ColStep == 0 && RowStep != 0 ? firstAcross : fColumnTaps[col];
    const Tap down = RowStep == 0 && ColStep != 0 ? firstDown : fRowTaps[row];
    const size_t i00 = p.Index(down.first, across.first), i01 = p.Index(down.first, across.second);
    const size_t i10 = p.Index(down.second, across.first), i11 = p.Index(down.second, across.second);
    const auto mix = [&](const float* s) {
      const float upper = s[i00] + (s[i01] - s[i00]) * across.weight;
      const float lower = s[i10] + (s[i11] - s[i10]) * across.weight;
      return upper + (lower - upper) * down.weight;
    };
    const float alpha = alphas ? mix(alphas) : 1.0f;
    line.fAlpha[k] = alpha;
    // Colour cannot show here, so the three mixes are saved; zeros replace whatever the line held
    // before.
    if (alpha == 0) {
      line.fColor[0][k] = line.fColor[1][k] = line.fColor[2][k] = 0;
      continue;
    }
    line.fColor[0][k] = mix(red);
    line.fColor[1][k] = mix(green);
    line.fColor[2][k] = mix(blue);
  }
}

// Copies even when nothing else holds the planes. The tap tables stay valid because the copy has
// the same size.
FramePlanes& FrameTexture::OwnPlanes() {
  auto own = std::make_shared<FramePlanes>(*fPlanes);
  FramePlanes& planes = *own;
  fPlanes = std::move(own);
  return planes;
}

std::shared_ptr<const FrameTextureFile> ReadFrameTexture(zv_host& host, const std::string& name) {
  if (name.empty() || !IsSafeTextureName(name)) return nullptr;
  static std::mutex mutex;
  static std::list<std::pair<std::string, std::shared_ptr<const FrameTextureFile>>> recent;
  {
    const std::lock_guard lock(mutex);
    const auto found = std::ranges::find(recent, name, &decltype(recent)::value_type::first);
    if (found != recent.end()) {
      // Moves the entry to the front without copying, so the back of the list is the one unused
      // for longest.
      recent.splice(recent.begin(), recent, found);
      return recent.front().second;
    }
  }
  // The lock is not held during the read, so a slow file does not keep other lookups waiting. A
  // failed read is not remembered and is tried again next time.
  std::shared_ptr<const FrameTextureFile> file = ReadFile(host, name);
  if (!file) return nullptr;
  const std::lock_guard lock(mutex);
  recent.emplace_front(name, file);
  if (recent.size() > kCachedFiles) recent.pop_back();
  return file;
}

FrameTexture LoadFrameTexture(zv_host& host, const frameParamTexture& description, const FrameTextureSizing& sizing) {
  const std::shared_ptr<const FrameTextureFile> file = ReadFrameTexture(host, description.texture_file);
  if (!file) return {};
  const FramePlanes& full = file->Full();
  const dng_point size = sizing.For({full.fRows, full.fCols});
  if (size.v <= 0 || size.h <= 0) return {};
  // Shares ownership of the whole file but points at one level, which therefore survives even
  // after the cache drops the file.
  return {std::shared_ptr<const FramePlanes>(file, &file->LevelFor(size)), size};
}

void ShiftTextureHue(FramePlanes& texture, float shift) {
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
    // The hue is the third plane. One correction is enough while the shift is at most a full turn:
    // 5.5 + 1 = 6.5 becomes 0.5.
    for (float& h : std::span(hueForm[2]).first(size_t(size.fRows) * cols)) {
      h += shift;
      h += h > 6 ? -6.0f : h < 0 ? 6.0f : 0.0f;
    }
    const PlaneSet<const float, 3> minMaxHue{{hueForm[0].data(), hueForm[1].data(), hueForm[2].data()}, cols};
    gHueKernels.HueMinMaxToRGB32(minMaxHue, rgb, size);
  }
}

void MapTextureColors(FramePlanes& texture, float shift, const TextureColorMap& map) {
  auto& [red, green, blue] = texture.fColor;
  for (size_t i = 0; i < red.size(); ++i) {
    Hsv color = ToHsv(red[i], green[i], blue[i]);
    // The first matching key ends the search, even when its value is disabled and leaves the pixel
    // alone.
    for (const auto& [key, value] : map) {
      const bool matches = std::abs(color.s - key.texture_component_key_saturation) <= kSaturationTolerance &&
                           std::abs(color.v - key.texture_component_key_brightness) <= kSaturationTolerance &&
                           (key.texture_component_key_hue == color.h || key.texture_component_key_hue == kAnyHue);
      if (!matches) continue;
      if (value.enabled) {
        // A hue marked as any turns by `shift`, another by its own amount. With InkMap's ink entry
        // and a shift of 3, black gets hue 3, saturation 0.503 and brightness 0.6, which is about
        // (0.30, 0.60, 0.60).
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
