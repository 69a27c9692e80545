#pragma once

// A frame is a list of descriptions, each of which draws one part of it. Their geometry is independent of the size of
// the picture. The members are named as the fields of the stored text.

#include <compare>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

/// A coordinate, as a sum of multiples of the picture's sides.
struct frameParamLength {
  float frame_length_edge = 0;  ///< Of the side along the coordinate's own axis.
  float frame_length_long_edge = 0;
  float frame_length_short_edge = 0;
  float frame_length_c = 0;  ///< Pixels.

  /// In pixels, on a picture that measures `edge` along the coordinate's axis and `otherEdge` across it.
  double Evaluate(int32_t edge, int32_t otherEdge) const;

  bool operator==(const frameParamLength&) const = default;
};

struct frameParamPoint {
  frameParamLength x{};
  frameParamLength y{};

  bool operator==(const frameParamPoint&) const = default;
};

struct frameParamSize {
  frameParamLength width{};
  frameParamLength height{};

  bool operator==(const frameParamSize&) const = default;
};

struct frameParamRect {
  frameParamPoint top_left{};
  frameParamPoint bottom_right{};

  bool operator==(const frameParamRect&) const = default;
};

struct frameParamResizedRect {
  frameParamPoint center{};
  frameParamSize size{};

  bool operator==(const frameParamResizedRect&) const = default;
};

enum class FrameAreaType : int32_t { kNone, kRectangle, kTriangle, kEllipse };

struct frameParamArea {
  FrameAreaType frame_area_type = FrameAreaType::kNone;
  frameParamRect rect{};
  int32_t frame_area_quad = 0;  ///< The corner of a triangle or the quadrant of an ellipse: 1, 2, 4 or 8.

  bool operator==(const frameParamArea&) const = default;
};

struct frameParamMaskedArea {
  static constexpr int32_t kMaxMaskAreas = 10;

  frameParamArea area{};
  std::vector<frameParamArea> mask_areas{};  ///< Cut out of `area`.

  bool operator==(const frameParamMaskedArea&) const = default;
};

/// Components of 0..255 and an alpha of 0..1.
struct frameParamColor {
  int16_t frame_color_r = 0;
  int16_t frame_color_g = 0;
  int16_t frame_color_b = 0;
  float frame_color_a = 0;

  bool operator==(const frameParamColor&) const = default;
};

inline constexpr frameParamColor kNoFrameColor{-1, -1, -1, -1};

enum class FrameGradientDirection : int32_t { kNone = -1, kHorizontal, kVertical };

struct frameParamLinearGradient {
  FrameGradientDirection frame_gradient_direction = FrameGradientDirection::kNone;
  frameParamLength start_length{};
  frameParamColor start_color{};
  frameParamLength end_length{};
  frameParamColor end_color{};
  bool color_adjustable = false;  ///< The frame's colour may replace both. Not stored.

  bool operator==(const frameParamLinearGradient&) const = default;
};

struct frameParamLine {
  frameParamPoint start{};
  frameParamColor start_color{};
  frameParamPoint end{};
  frameParamColor end_color{};

  bool operator==(const frameParamLine&) const = default;
};

struct TextureColorComponentsKey {
  float texture_component_key_hue = 0;
  float texture_component_key_saturation = 0;
  float texture_component_key_brightness = 0;

  auto operator<=>(const TextureColorComponentsKey&) const = default;
};

struct TextureColorComponentsValue {
  bool enabled = false;  ///< Not stored.
  float texture_component_value_hue = 0;
  float texture_component_value_saturation = 0;
  float texture_component_value_brightness = 0;

  bool operator==(const TextureColorComponentsValue&) const = default;
};

using TextureColorMap = std::map<TextureColorComponentsKey, TextureColorComponentsValue>;

struct frameParamTexture {
  std::string texture_file{};  ///< Within the folder of frame textures; one word.
  int32_t texture_fill_mode = -1;
  float texture_hue = 0;
  float texture_dominant_hue = 0;  ///< A fraction of a full turn.
  int32_t texture_color_style = 0;
  TextureColorMap color_map{};

  bool operator==(const frameParamTexture&) const = default;
};

struct frameParamVignette {
  int32_t frame_vignette_style = 1;
  int32_t frame_vignette_amount = 0;
  int32_t frame_vignette_midpoint = 0;
  int32_t frame_vignette_roundness = 0;
  int32_t frame_vignette_feather = 0;
  int32_t frame_vignette_highlight_contrast = 0;

  bool operator==(const frameParamVignette&) const = default;
};

/// A circle takes `frame_misc_top` as its radius, in short sides, and fills what is outside it with `color`.
struct miscellenius {
  double frame_misc_top = 0;
  double frame_misc_bottom = 0;
  double frame_misc_left = 0;
  double frame_misc_right = 0;
  frameParamColor color{};

  bool operator==(const miscellenius&) const = default;
};

struct detailParams {
  frameParamMaskedArea masked_area{};
  frameParamLinearGradient gradient{};
  frameParamTexture texture{};

  bool operator==(const detailParams&) const = default;
};

/// What a description draws, and from which of its members.
enum class FrameStyle : int32_t {
  kNone = 0,
  kGradient = 1,       ///< `detail`
  kTexture = 2,        ///< `detail`
  kLine = 3,           ///< `line`
  kCircle = 6,         ///< `misc`
  kVignette = 7,       ///< `vignette`
  kResizedPhoto = 8,   ///< `resized_rect`; carried, but not drawn.
  kScaledTexture = 9,  ///< `detail`
};

struct frameParam {
  FrameStyle frame_style = FrameStyle::kNone;
  detailParams detail{};
  frameParamLine line{};
  frameParamVignette vignette{};
  frameParamResizedRect resized_rect{};
  miscellenius misc{};
  int32_t frame_color_variation = 0;  ///< 1 when the frame's colour replaces this part's.

  bool operator==(const frameParam&) const = default;
};

class zv_line_printer;
class zv_line_scanner;

/// The stored lines. Parsing keeps the value of every field that it cannot read, and refuses a texture's name that
/// would lead out of its folder.
void PrintLines(zv_line_printer& lines, const frameParam& description);
void PrintLines(zv_line_printer& lines, const frameParamRect& rect);
void PrintLines(zv_line_printer& lines, const frameParamColor& color);
void ParseLines(zv_line_scanner& lines, frameParam& description);
void ParseLines(zv_line_scanner& lines, frameParamRect& rect);
void ParseLines(zv_line_scanner& lines, frameParamColor& color);

/// Whether a texture's name from stored settings is relative and stays below the folder that it is looked up in.
bool IsSafeTextureName(std::string_view name);
