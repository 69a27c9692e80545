// Drawing a frame into the render, in the linear working space, before the conversion to the output space. Each part
// is prepared once, in frame coordinates that follow the picture's orientation and straightening, and then painted
// tile by tile.

#include "stages/frames/frame_stage.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <optional>
#include <ranges>
#include <variant>
#include <vector>

#include "foundation/color/color_space.h"
#include "foundation/core/scalar.h"
#include "foundation/host/engine_host.h"
#include "negative/engine_negative.h"
#include "render/context/render_context.h"
#include "render/pipe/pipe.h"
#include "settings/params.h"
#include "stages/effects/post_crop_vignette.h"
#include "stages/frames/frame_geometry.h"
#include "stages/frames/frame_texture.h"

namespace {

using Rgb = std::array<float, 3>;

/// Frame colours are display values, 0..255 in sRGB; the picture here is linear ProPhoto.
Rgb WorkingColor(const frameParamColor& color) {
  static const dng_matrix toWorking =
      dng_space_ProPhoto_Linear::Get().MatrixFromPCS() * dng_space_sRGB::Get().MatrixToPCS();
  const dng_1d_function& encode = dng_space_sRGB::Get().GammaFunction();
  const int16_t components[] = {color.frame_color_r, color.frame_color_g, color.frame_color_b};
  std::array<double, 3> linear{};
  for (size_t k = 0; k < 3; ++k) linear[k] = encode.EvaluateInverse(Clamp01(components[k] / 255.0));
  Rgb working{};
  for (size_t row = 0; row < 3; ++row) {
    working[row] = static_cast<float>(toWorking[row][0] * linear[0] + toWorking[row][1] * linear[1] +
                                      toWorking[row][2] * linear[2]);
  }
  return working;
}

bool IsSet(const frameParamColor& color) {
  return color.frame_color_r != -1 && color.frame_color_g != -1 && color.frame_color_b != -1 &&
         color.frame_color_a != -1.0f;
}

void TakeComponents(frameParamColor& color, const frameParamColor& from) {
  color.frame_color_r = from.frame_color_r;
  color.frame_color_g = from.frame_color_g;
  color.frame_color_b = from.frame_color_b;
}

/// The hue (0..6) of a colour that is saturated and bright enough to have one.
std::optional<float> HueOf(const frameParamColor& color) {
  constexpr float kLeastSaturation = 0.06f, kLeastBrightness = 0.07f;
  const float r = color.frame_color_r / 255.0f, g = color.frame_color_g / 255.0f, b = color.frame_color_b / 255.0f;
  const float high = std::max({r, g, b}), chroma = high - std::min({r, g, b});
  if (chroma <= 0 || chroma / high < kLeastSaturation || high < kLeastBrightness) return std::nullopt;
  const float hue = high == r ? (g - b) / chroma : high == g ? (b - r) / chroma + 2 : (r - g) / chroma + 4;
  return hue < 0 ? hue + 6 : hue;
}

/// The frame's own colour takes the place of a part's.
void ApplyFrameColor(frameParam& frame, const frameParamColor& color) {
  frameParamLinearGradient& gradient = frame.detail.gradient;
  const bool replaces = frame.frame_color_variation == 1 || gradient.color_adjustable;
  switch (frame.frame_style) {
    case FrameStyle::kGradient:
      if (replaces) {
        TakeComponents(gradient.start_color, color);
        TakeComponents(gradient.end_color, color);
      }
      break;
    case FrameStyle::kCircle:
      if (frame.frame_color_variation == 1) TakeComponents(frame.misc.color, color);
      break;
    case FrameStyle::kTexture:
    case FrameStyle::kScaledTexture:
      if (const std::optional<float> hue = HueOf(color); hue && frame.frame_color_variation != 1) {
        frame.detail.texture.texture_hue = *hue - frame.detail.texture.texture_dominant_hue * 6;
      }
      break;
    default: break;
  }
}

// The parts, as they are painted.

struct AreaPart {
  dng_rect fBounds;  ///< Render pixels that the main shape may touch.
  FrameShape fShape;
  std::vector<FrameShape> fMasks;
};

struct GradientPart {
  AreaPart fArea;
  bool fAlongX;
  float fStart;
  float fSpan;  ///< 0 paints the start colour everywhere.
  Rgb fStartColor;
  Rgb fEndColor;
  float fStartAlpha;
  float fEndAlpha;
};

struct TexturePart {
  AreaPart fArea;
  FramePoint fOrigin;  ///< Where the texture's first pixel lies.
  frameParam fDescription;
  FrameTextureSizing fSizing;
  bool fRecolor;  ///< The frame has a colour of its own, which the texture takes.
  FrameTexture fTexture;
  bool fLoaded = false;
};

struct LinePart {
  int32_t fX0, fY0, fX1, fY1;
  Rgb fColor;
  float fAlpha;
};

struct CirclePart {
  float fInner;  ///< Squared radii, in frame pixels.
  float fOuter;
  float fCenterX;
  float fCenterY;
  Rgb fColor;
  float fAlpha;
};

using Part = std::variant<GradientPart, TexturePart, LinePart, CirclePart>;

/// The columns from `left` to before `right` of a render row whose frame points lie in a rectangle of the frame, or,
/// for a row that misses it, an empty span.
std::pair<int32_t, int32_t> SpanWithin(const dng_rect_real64& r, const FrameAffine& m, int32_t row, int32_t left,
                                       int32_t right) {
  double low = left, high = right - 1;
  // Where low <= slope * col + offset <= high holds.
  const auto keep = [&](double slope, double offset, double from, double to) {
    if (slope == 0) {
      if (offset < from || offset > to) low = 1, high = 0;
      return;
    }
    const double a = (from - offset) / slope, b = (to - offset) / slope;
    low = std::max(low, std::min(a, b)), high = std::min(high, std::max(a, b));
  };
  keep(m.a, m.b * row + m.c, r.l, r.r);
  keep(m.d, m.e * row + m.f, r.t, r.b);
  if (low > high + 1) return {left, left};

  // Rounding may have moved the ends by a column; the points themselves decide.
  const auto inside = [&](int32_t col) {
    const auto [x, y] = m(col, row);
    return r.l <= x && x <= r.r && r.t <= y && y <= r.b;
  };
  int32_t first = std::max(left, CeilTo<int32_t>(low)), last = std::min(right - 1, FloorTo<int32_t>(high));
  while (first <= last && !inside(first)) ++first;
  while (last >= first && !inside(last)) --last;
  if (first > last) return {left, left};
  while (first > left && inside(first - 1)) --first;
  while (last < right - 1 && inside(last + 1)) ++last;
  return {first, last + 1};
}

/// Reads and writes the samples of a tile as values in 0..1. The writes hold NaN at 0.
template <typename Sample>
struct SampleCodec;

inline float Within(float v, float low, float high) { return std::max(low, std::min(v, high)); }

template <>
struct SampleCodec<int16_t> {
  static float Read(int16_t s) { return static_cast<float>(s + 32768) * (1.0f / 65535); }
  static int16_t Write(float v, int16_t) {
    return static_cast<int16_t>(static_cast<int32_t>(Within(v * 65535 + 0.5f, 0, 65535)) - 32768);
  }
};

template <>
struct SampleCodec<uint16_t> {
  static float Read(uint16_t s) { return static_cast<float>(s) * (1.0f / 65535); }
  static uint16_t Write(float v, uint16_t) { return static_cast<uint16_t>(Within(v * 65535 + 0.5f, 0, 65535)); }
};

template <>
struct SampleCodec<float> {
  static float Read(float s) { return s; }
  /// Values above 1 that the picture brings stay; what the frame adds stays within 0..1.
  static float Write(float v, float old) { return Within(v, 0, std::max(1.0f, old)); }
};

template <typename Sample>
class Painter {
 public:
  Painter(StackView<Sample> pixels, const dng_rect& area) : fPixels(pixels), fArea(area) {}

  void Blend(int32_t row, int32_t col, const Rgb& color, float alpha) const {
    for (size_t plane = 0; plane < 3; ++plane) {
      Sample& sample = fPixels[plane](row - fArea.t, col - fArea.l);
      const float value = SampleCodec<Sample>::Read(sample);
      sample = SampleCodec<Sample>::Write(value + (color[plane] - value) * alpha, sample);
    }
  }

  /// The samples of a plane from a pixel on.
  Sample* At(uint32_t plane, int32_t row, int32_t col) const { return &fPixels[plane](row - fArea.t, col - fArea.l); }

  const dng_rect& Area() const { return fArea; }

 private:
  StackView<Sample> fPixels;
  dng_rect fArea;
};

/// Lays colours over samples of one plane, each with its own alpha.
template <typename Sample>
void LayOver(Sample* __restrict samples, const float* __restrict color, const float* __restrict alpha, int32_t count) {
  for (int32_t k = 0; k < count; ++k) {
    const float value = SampleCodec<Sample>::Read(samples[k]);
    samples[k] = SampleCodec<Sample>::Write(value + (color[k] - value) * alpha[k], samples[k]);
  }
}

/// Pixels of one render row that a part paints: `count` of them from `col` on, the first at (x, y) of the frame.
struct Run {
  int32_t row;
  int32_t col;
  int32_t count;
  double x;
  double y;
};

class zv_stage_frames final : public zv_pipe_stage {
 public:
  zv_stage_frames(const FramePlacement& placement, std::vector<Part> parts)
      : zv_pipe_stage({.fPlanes = 3, .fSupports16 = Samples16::kEither, .fSupports32 = true}),
        fPlacement(placement),
        fParts(std::move(parts)) {}

  void Prepare(const zv_stage_setup& setup) override {
    zv_host host(&setup.fAllocator, setup.fSniffer);
    for (Part& part : fParts) {
      if (auto* texture = std::get_if<TexturePart>(&part); texture && !texture->fLoaded) LoadTexture(host, *texture);
    }
  }

  void Process16InPlace(zv_pipe_worker&, zv_pipe_buffer_16& buffer, const dng_rect& area) override {
    if (buffer.IsSigned()) {
      Draw(Painter<int16_t>(buffer.Signed(area), area));
    } else {
      Draw(Painter<uint16_t>(buffer.Unsigned(area), area));
    }
  }

  void Process32InPlace(zv_pipe_worker&, zv_pipe_buffer_32& buffer, const dng_rect& area) override {
    Draw(Painter<float>(buffer.Samples(area), area));
  }

 private:
  static void LoadTexture(zv_host& host, TexturePart& part) {
    const frameParamTexture& description = part.fDescription.detail.texture;
    part.fTexture = LoadFrameTexture(host, description, part.fSizing);
    part.fLoaded = true;
    if (part.fTexture.IsEmpty() || !part.fRecolor) return;
    if (description.texture_color_style == 0) {
      ShiftTextureHue(part.fTexture.OwnPlanes(), description.texture_hue);
    } else {
      MapTextureColors(part.fTexture.OwnPlanes(), description.texture_hue, description.color_map);
    }
  }

  template <typename Sample>
  void Draw(const Painter<Sample>& painter) const {
    for (const Part& part : fParts) std::visit([&](const auto& p) { Paint(painter, p); }, part);
  }

  /// Calls `paint(run)` for the runs of pixels of the tile that lie in the area and outside its masks. Rows are cut
  /// to the span of the area's rectangle first, and rectangular masks are cut out as spans; other shapes are tested
  /// pixel by pixel.
  template <typename Sample>
  void ForEachRun(const Painter<Sample>& painter, const AreaPart& area, auto&& paint) const {
    const dng_rect box = area.fBounds & painter.Area();
    if (box.IsEmpty()) return;
    const FrameAffine& toFrame = fPlacement.fToFrame;
    const bool mainIsRect = area.fShape.fType == FrameAreaType::kRectangle;
    const auto inside = [&](int32_t row, int32_t col) {
      const auto [x, y] = toFrame(col, row);
      const auto cuts = [&](const FrameShape& mask) { return mask.Contains(x, y); };
      return area.fShape.Contains(x, y) && std::ranges::none_of(area.fMasks, cuts);
    };
    const auto plain = [&](int32_t row, int32_t first, int32_t end) {
      const auto [x, y] = toFrame(first, row);
      if (first < end) paint(Run{row, first, end - first, x, y});
    };
    const auto tested = [&](int32_t row, int32_t first, int32_t end) {
      for (int32_t col = first; col < end;) {
        while (col < end && !inside(row, col)) ++col;
        const int32_t start = col;
        while (col < end && inside(row, col)) ++col;
        plain(row, start, col);
      }
    };
    // Pixels need testing only where a shape other than a rectangle may cut them: within its bounding rectangle.
    const auto emit = [&](int32_t row, int32_t first, int32_t end) {
      if (!mainIsRect) return tested(row, first, end);
      std::array<std::pair<int32_t, int32_t>, frameParamMaskedArea::kMaxMaskAreas> spans{};
      size_t spanCount = 0;
      for (const FrameShape& mask : area.fMasks) {
        if (mask.fType == FrameAreaType::kRectangle) continue;
        const auto span = SpanWithin(mask.fRect, toFrame, row, first, end);
        if (span.first < span.second) spans[spanCount++] = span;
      }
      std::sort(spans.begin(), spans.begin() + spanCount);
      int32_t col = first;
      for (size_t k = 0; k < spanCount; ++k) {
        plain(row, col, std::max(col, spans[k].first));
        const int32_t from = std::max(col, spans[k].first), to = std::max(col, spans[k].second);
        tested(row, from, to);
        col = to;
      }
      plain(row, col, end);
    };
    for (int32_t row = box.t; row < box.b; ++row) {
      const auto [first, end] = SpanWithin(area.fShape.fRect, toFrame, row, box.l, box.r);
      std::array<std::pair<int32_t, int32_t>, frameParamMaskedArea::kMaxMaskAreas> holes{};
      size_t holeCount = 0;
      for (const FrameShape& mask : area.fMasks) {
        if (mask.fType != FrameAreaType::kRectangle) continue;
        const auto hole = SpanWithin(mask.fRect, toFrame, row, first, end);
        if (hole.first < hole.second) holes[holeCount++] = hole;
      }
      std::sort(holes.begin(), holes.begin() + holeCount);
      int32_t col = first;
      for (size_t k = 0; k < holeCount; ++k) {
        emit(row, col, std::max(col, holes[k].first));
        col = std::max(col, holes[k].second);
      }
      emit(row, col, end);
    }
  }

  template <typename Sample>
  void Paint(const Painter<Sample>& painter, const GradientPart& part) const {
    const double step = part.fAlongX ? fPlacement.fToFrame.a : fPlacement.fToFrame.d;
    ForEachRun(painter, part.fArea, [&](const Run& run) {
      // The position along the gradient, and with it colour and alpha, changes by the same amount at every pixel.
      const float t0 =
          part.fSpan == 0 ? 0 : (static_cast<float>(part.fAlongX ? run.x : run.y) - part.fStart) / part.fSpan;
      const float dt = part.fSpan == 0 ? 0 : static_cast<float>(step) / part.fSpan;
      const float alpha0 = part.fStartAlpha + t0 * (part.fEndAlpha - part.fStartAlpha);
      const float alphaStep = dt * (part.fEndAlpha - part.fStartAlpha);
      for (uint32_t plane = 0; plane < 3; ++plane) {
        const float range = part.fEndColor[plane] - part.fStartColor[plane];
        const float color0 = part.fStartColor[plane] + t0 * range, colorStep = dt * range;
        Sample* samples = painter.At(plane, run.row, run.col);
        for (int32_t k = 0; k < run.count; ++k) {
          const float value = SampleCodec<Sample>::Read(samples[k]);
          const float color = color0 + k * colorStep, alpha = alpha0 + k * alphaStep;
          samples[k] = SampleCodec<Sample>::Write(value + (color - value) * alpha, samples[k]);
        }
      }
    });
  }

  template <typename Sample>
  void Paint(const Painter<Sample>& painter, const TexturePart& part) const {
    const FrameTexture& texture = part.fTexture;
    if (texture.IsEmpty()) return;
    const auto rows = static_cast<uint32_t>(texture.Size().v), cols = static_cast<uint32_t>(texture.Size().h);
    const FrameAffine& m = fPlacement.fToFrame;
    // Where the render's rows run along the texture's rows or columns, the next pixel is the neighbour.
    const bool alongRows = std::abs(m.a) == 1 && m.d == 0, alongColumns = m.a == 0 && std::abs(m.d) == 1;
    const auto wrap = [](double position, uint32_t period) {
      return static_cast<uint32_t>(TruncateTo<int64_t>(position)) % period;
    };
    const FramePlanes& planes = texture.Planes();
    const bool opaque = planes.fAlpha.empty();
    ForEachRun(painter, part.fArea, [&](const Run& run) {
      // The texture repeats from its origin in both directions.
      const double x0 = run.x - part.fOrigin.x, y0 = run.y - part.fOrigin.y;
      const double x1 = x0 + (run.count - 1) * m.a, y1 = y0 + (run.count - 1) * m.d;
      const bool stepsByPixels = (alongRows || alongColumns) && std::min({x0, x1, y0, y1}) >= 0;
      // Truncation is then the floor, which steps by whole pixels.
      uint32_t u = stepsByPixels ? wrap(x0, cols) : 0, v = stepsByPixels ? wrap(y0, rows) : 0;
      const int32_t du = static_cast<int32_t>(m.a), dv = static_cast<int32_t>(m.d);
      const auto next = [](uint32_t at, int32_t step, uint32_t period) {
        return step > 0 ? (at + 1 == period ? 0 : at + 1) : step < 0 ? (at == 0 ? period - 1 : at - 1) : at;
      };
      // The texture's pixels are gathered a stretch at a time, and then laid over the tile's in one pass per plane.
      FrameTextureLine stretch;
      for (int32_t done = 0; done < run.count; done += FrameTextureLine::kLength) {
        const int32_t count = std::min(FrameTextureLine::kLength, run.count - done);
        if (!stepsByPixels) {
          for (int32_t k = 0; k < count; ++k) {
            const double at = done + k;
            texture.Sample(static_cast<int32_t>(wrap(y0 + at * m.d, rows)),
                           static_cast<int32_t>(wrap(x0 + at * m.a, cols)), stretch.fColor[0][k], stretch.fColor[1][k],
                           stretch.fColor[2][k], stretch.fAlpha[k]);
          }
        } else if (!texture.IsOwnSize()) {
          texture.SampleLine(v, u, dv, du, count, stretch);
        } else {
          // Pixel for pixel: the samples are the texture's own.
          for (int32_t k = 0; k < count; ++k, u = next(u, du, cols), v = next(v, dv, rows)) {
            const size_t index = planes.Index(static_cast<int32_t>(v), static_cast<int32_t>(u));
            for (size_t plane = 0; plane < 3; ++plane) stretch.fColor[plane][k] = planes.fColor[plane][index];
            stretch.fAlpha[k] = opaque ? 1.0f : planes.fAlpha[index];
          }
        }
        for (uint32_t plane = 0; plane < 3; ++plane) {
          LayOver(painter.At(plane, run.row, run.col + done), stretch.fColor[plane].data(), stretch.fAlpha.data(),
                  count);
        }
      }
    });
  }

  template <typename Sample>
  void Paint(const Painter<Sample>& painter, const LinePart& part) const {
    const dng_rect& tile = painter.Area();
    int32_t x0 = part.fX0, y0 = part.fY0, x1 = part.fX1, y1 = part.fY1;
    if (!ClipLineToRect(x0, y0, x1, y1, tile.l, tile.t, tile.r - 1, tile.b - 1)) return;
    const int32_t dx = std::abs(x1 - x0), dy = std::abs(y1 - y0);
    const int32_t sx = x1 >= x0 ? 1 : -1, sy = y1 >= y0 ? 1 : -1;
    int32_t error = 0;
    for (int32_t step = 0, x = x0, y = y0; step <= std::max(dx, dy); ++step) {
      painter.Blend(y, x, part.fColor, part.fAlpha);
      if (dx < dy) {
        y += sy;
        error += dx;
        if (error >= dy) x += sx, error -= dy;
      } else {
        x += sx;
        error += dy;
        if (error >= dx) y += sy, error -= dx;
      }
    }
  }

  template <typename Sample>
  void Paint(const Painter<Sample>& painter, const CirclePart& part) const {
    const dng_rect& tile = painter.Area();
    const double width = fPlacement.fWidth, height = fPlacement.fHeight;
    for (int32_t row = tile.t; row < tile.b; ++row) {
      for (int32_t col = tile.l; col < tile.r; ++col) {
        const auto [x, y] = fPlacement.fToFrame(col, row);
        if (x < 0 || y < 0 || x > width || y > height) continue;
        const float dx = static_cast<float>(x) - part.fCenterX, dy = static_cast<float>(y) - part.fCenterY;
        const float distance = dy * dy + dx * dx;
        if (distance < part.fInner) continue;
        const float alpha =
            distance < part.fOuter ? (distance - part.fInner) * part.fAlpha / (part.fOuter - part.fInner) : part.fAlpha;
        painter.Blend(row, col, part.fColor, alpha);
      }
    }
  }

  FramePlacement fPlacement;
  std::vector<Part> fParts;
};

/// Turns descriptions into parts on a framed region of a given placement.
class PartMaker {
 public:
  PartMaker(const FramePlacement& placement, const frameParamColor& frameColor, int32_t pictureWidth)
      : fPlacement(placement), fFrameColor(frameColor), fPictureWidth(pictureWidth) {}

  std::optional<Part> Make(frameParam frame) const {
    const bool hasColor = IsSet(fFrameColor);
    if (hasColor) ApplyFrameColor(frame, fFrameColor);
    switch (frame.frame_style) {
      case FrameStyle::kGradient: return Gradient(frame);
      case FrameStyle::kTexture:
      case FrameStyle::kScaledTexture: return Texture(std::move(frame), hasColor);
      case FrameStyle::kLine: return Line(frame.line);
      case FrameStyle::kCircle: return Circle(frame.misc);
      default: return std::nullopt;
    }
  }

 private:
  int32_t W() const { return fPlacement.fWidth; }
  int32_t H() const { return fPlacement.fHeight; }

  std::optional<AreaPart> Area(const frameParamMaskedArea& masked) const {
    const std::optional<FrameShape> shape = MakeFrameShape(masked.area, W(), H());
    if (!shape) return std::nullopt;
    AreaPart area{TransformRectBounds(shape->fRect, fPlacement.fToPixel), *shape, {}};
    for (const frameParamArea& mask : masked.mask_areas | std::views::take(frameParamMaskedArea::kMaxMaskAreas)) {
      const std::optional<FrameShape> cut = MakeFrameShape(mask, W(), H());
      if (!cut) break;
      area.fMasks.push_back(*cut);
    }
    return area;
  }

  std::optional<Part> Gradient(const frameParam& frame) const {
    std::optional<AreaPart> area = Area(frame.detail.masked_area);
    if (!area) return std::nullopt;
    const frameParamLinearGradient& gradient = frame.detail.gradient;
    const bool alongX = gradient.frame_gradient_direction == FrameGradientDirection::kHorizontal;
    const auto [edge, other] = alongX ? std::pair(W(), H()) : std::pair(H(), W());
    const auto start = static_cast<float>(gradient.start_length.Evaluate(edge, other));
    const auto end = static_cast<float>(gradient.end_length.Evaluate(edge, other));
    return GradientPart{std::move(*area),
                        alongX,
                        start,
                        end - start,
                        WorkingColor(gradient.start_color),
                        WorkingColor(gradient.end_color),
                        gradient.start_color.frame_color_a,
                        gradient.end_color.frame_color_a};
  }

  std::optional<Part> Texture(frameParam frame, bool recolor) const {
    std::optional<AreaPart> area = Area(frame.detail.masked_area);
    if (!area) return std::nullopt;
    const bool scaled = frame.frame_style == FrameStyle::kScaledTexture;
    const dng_rect_real64 rect = area->fShape.fRect;
    const FramePoint origin = scaled ? FramePoint{rect.l, rect.t} : FramePoint{};
    // Textures of whole frames keep their size on the picture, whatever the size of the render.
    const FrameTextureSizing sizing{
        .fByPiece = scaled,
        .fScale = static_cast<float>(fPlacement.fCropWidth) / static_cast<float>(fPictureWidth),
        .fSpanX = rect.r - rect.l + 1,
        .fSpanY = rect.b - rect.t + 1,
        .fFillMode = frame.detail.texture.texture_fill_mode};
    return TexturePart{std::move(*area), origin, std::move(frame), sizing, recolor};
  }

  std::optional<Part> Line(const frameParamLine& line) const {
    const auto end = [&](const frameParamPoint& point) {
      const FramePoint p = fPlacement.fToPixel(point.x.Evaluate(W(), H()), point.y.Evaluate(H(), W()));
      return std::pair(TruncateTo<int32_t>(p.x), TruncateTo<int32_t>(p.y));
    };
    const auto [x0, y0] = end(line.start);
    const auto [x1, y1] = end(line.end);
    return LinePart{x0, y0, x1, y1, WorkingColor(line.start_color), line.start_color.frame_color_a};
  }

  std::optional<Part> Circle(const miscellenius& misc) const {
    constexpr float kSoftEdge = 1.01f;
    const auto radius = static_cast<float>(std::min(W(), H()) * misc.frame_misc_top);
    // The centre is on a whole pixel, the left or upper of the two middle ones of an even side.
    const int32_t centreX = W() / 2, centreY = H() / 2;
    return CirclePart{
        radius * radius,          kSoftEdge * radius * radius, static_cast<float>(centreX), static_cast<float>(centreY),
        WorkingColor(misc.color), misc.color.frame_color_a};
  }

  const FramePlacement& fPlacement;
  const frameParamColor& fFrameColor;
  int32_t fPictureWidth;
};

}  // namespace

void ApplyVignetteFrames(const zv_render_pipe_context& context) {
  const zv_frames_params& frames = context.fParams.fAdjust.fFrames;
  if (!frames.IsSpecified()) return;
  for (const frameParam& frame : frames.Frames()) {
    if (frame.frame_style != FrameStyle::kVignette) continue;
    const frameParamVignette& v = frame.vignette;
    AppendStage_FrameVignette(context, {v.frame_vignette_style, v.frame_vignette_amount, v.frame_vignette_midpoint,
                                        v.frame_vignette_roundness, v.frame_vignette_feather});
  }
}

void AppendFrameStages(const zv_render_pipe_context& context, dng_point renderSize, bool cropApplied) {
  const zv_params& params = context.fParams;
  const zv_frames_params& frames = params.fAdjust.fFrames;
  if (!params.fAdjust.HasFrames()) return;

  const zv_negative& negative = context.fNegative;
  const dng_orientation orientation = negative.ComputeOrientation() + params.fView.fOrientation;
  const FramePlacement placement =
      PlaceFrame(renderSize, params.fCrop, negative.DefaultCropAspectRatio(), orientation, cropApplied);
  const PartMaker maker(placement, frames.FrameColor(), negative.LevelBounds(0).W());

  std::vector<Part> parts;
  for (const frameParam& frame : frames.Frames()) {
    if (std::optional<Part> part = maker.Make(frame)) parts.push_back(std::move(*part));
  }
  if (!parts.empty()) context.fPipe.Append<zv_stage_frames>(placement, std::move(parts));
}
