/*
 * Maps frame descriptions to lines of text and back, and evaluates their lengths in pixels. The
 * `Lines` templates walk the members of a record in stored order and call each other for the
 * records inside it; with a printer they write, with a scanner they fill. Textures are the
 * exception, with an overload for each direction. Records follow one another without separators,
 * so the order and number of lines are the format. The functions at the end open this to other
 * code for whole descriptions, rectangles and colours.
 */
#include "settings/frames/frame_description.h"

#include <algorithm>
#include <concepts>

#include "settings/text/field_lines.h"

namespace {

/// `Lines` describes each record once: const for a printer, to be filled for a scanner.
template <class T, class Record>
concept Is = std::same_as<std::remove_const_t<T>, Record>;

// The overloads go from the smallest record up, because a template here finds only those in this
// unnamed namespace that are declared before it.
void Lines(auto& lines, Is<frameParamLength> auto& length) {
  lines.Line([&](auto& line) {
    line.Number("frame_length_edge", length.frame_length_edge)
        .Number("frame_length_short_edge", length.frame_length_short_edge)
        .Number("frame_length_long_edge", length.frame_length_long_edge)
        .Number("frame_length_c", length.frame_length_c);
  });
}

void Lines(auto& lines, Is<frameParamPoint> auto& point) {
  Lines(lines, point.x);
  Lines(lines, point.y);
}

// Four lines: x and y of the top left corner, then of the bottom right. The blended looks count on
// that number.
void Lines(auto& lines, Is<frameParamRect> auto& rect) {
  Lines(lines, rect.top_left);
  Lines(lines, rect.bottom_right);
}

void Lines(auto& lines, Is<frameParamResizedRect> auto& rect) {
  Lines(lines, rect.center);
  Lines(lines, rect.size.width);
  Lines(lines, rect.size.height);
}

void Lines(auto& lines, Is<frameParamArea> auto& area) {
  lines.Line([&](auto& line) {
    line.Number("frame_area_type", area.frame_area_type).Number("frame_area_quad", area.frame_area_quad);
  });
  Lines(lines, area.rect);
}

void Lines(auto& lines, Is<frameParamMaskedArea> auto& masked) {
  Lines(lines, masked.area);
  // Starts at the present size, which is what the printer writes and what stays if a scanner finds
  // no such field.
  auto count = static_cast<int32_t>(masked.mask_areas.size());
  lines.Line([&](auto& line) { line.Number("mask_area_size", count); });
  // Only a scanner has `LinesLeft`, so printing skips this. The count is clamped before resizing:
  // -3 gives no holes and 5000 gives ten.
  if constexpr (requires { lines.LinesLeft(); }) {
    masked.mask_areas.resize(std::clamp(count, 0, frameParamMaskedArea::kMaxMaskAreas));
  }
  for (auto& hole : masked.mask_areas) Lines(lines, hole);
}

void Lines(auto& lines, Is<frameParamColor> auto& color) {
  lines.Line([&](auto& line) {
    line.Number("frame_color_r", color.frame_color_r)
        .Number("frame_color_g", color.frame_color_g)
        .Number("frame_color_b", color.frame_color_b)
        .Number("frame_color_a", color.frame_color_a);
  });
}

void Lines(auto& lines, Is<frameParamLinearGradient> auto& gradient) {
  lines.Line([&](auto& line) { line.Number("frame_gradient_direction", gradient.frame_gradient_direction); });
  Lines(lines, gradient.start_length);
  Lines(lines, gradient.start_color);
  Lines(lines, gradient.end_length);
  Lines(lines, gradient.end_color);
}

void Lines(auto& lines, Is<frameParamLine> auto& stroke) {
  Lines(lines, stroke.start);
  Lines(lines, stroke.start_color);
  Lines(lines, stroke.end);
  Lines(lines, stroke.end_color);
}

void MapEntryLines(auto& lines, auto& key, auto& value) {
  lines.Line([&](auto& line) {
    line.Number("texture_component_key_hue", key.texture_component_key_hue)
        .Number("texture_component_key_saturation", key.texture_component_key_saturation)
        .Number("texture_component_key_brightness", key.texture_component_key_brightness);
  });
  lines.Line([&](auto& line) {
    line.Number("texture_component_value_hue", value.texture_component_value_hue)
        .Number("texture_component_value_saturation", value.texture_component_value_saturation)
        .Number("texture_component_value_brightness", value.texture_component_value_brightness);
  });
}

void TextureLine(auto& lines, auto& texture, int32_t& mapSize) {
  constexpr int kDominantHueDecimals = 9;
  lines.Line([&](auto& line) {
    line.Number("texture_fill_mode", texture.texture_fill_mode)
        .Number("texture_hue", texture.texture_hue)
        .Number("texture_dominant_hue", texture.texture_dominant_hue, kDominantHueDecimals)
        .Number("texture_color_style", texture.texture_color_style)
        .Number("color_map_size", mapSize)
        .Word("texture_file", texture.texture_file);
  });
}

void Lines(zv_line_printer& lines, const frameParamTexture& texture) {
  auto mapSize = static_cast<int32_t>(texture.color_map.size());
  TextureLine(lines, texture, mapSize);
  for (const auto& [key, value] : texture.color_map) MapEntryLines(lines, key, value);
}

// Separate from the printer's overload, since the keys of a map cannot be filled in place: key and
// value are read on their own and then inserted.
void Lines(zv_line_scanner& lines, frameParamTexture& texture) {
  int32_t mapSize = 0;
  // Cleared first, so that a line without a name yields none instead of an earlier one.
  texture.texture_file.clear();
  TextureLine(lines, texture, mapSize);
  if (!IsSafeTextureName(texture.texture_file)) texture.texture_file.clear();

  texture.color_map.clear();
  // Ends with the text, however large the count is. If a key repeats, the later value wins.
  // Printing goes in key order, which need not be the order read here.
  for (; mapSize > 0 && lines.LinesLeft() > 0; --mapSize) {
    TextureColorComponentsKey key;
    TextureColorComponentsValue value;
    MapEntryLines(lines, key, value);
    texture.color_map[key] = value;
  }
}

void Lines(auto& lines, Is<frameParamVignette> auto& vignette) {
  lines.Line([&](auto& line) {
    line.Number("frame_vignette_style", vignette.frame_vignette_style)
        .Number("frame_vignette_amount", vignette.frame_vignette_amount)
        .Number("frame_vignette_midpoint", vignette.frame_vignette_midpoint)
        .Number("frame_vignette_roundness", vignette.frame_vignette_roundness)
        .Number("frame_vignette_feather", vignette.frame_vignette_feather)
        .Number("frame_vignette_highlight_contrast", vignette.frame_vignette_highlight_contrast);
  });
}

void Lines(auto& lines, Is<miscellenius> auto& misc) {
  lines.Line([&](auto& line) {
    line.Number("frame_misc_top", misc.frame_misc_top)
        .Number("frame_misc_bottom", misc.frame_misc_bottom)
        .Number("frame_misc_left", misc.frame_misc_left)
        .Number("frame_misc_right", misc.frame_misc_right);
  });
  Lines(lines, misc.color);
}

// Writes every part whatever the style is, so the length depends only on holes and map entries: 26
// lines without them, five more for each hole and two for each map entry. Two holes and three map
// entries make 42.
void Lines(auto& lines, Is<frameParam> auto& frame) {
  lines.Line([&](auto& line) {
    line.Number("frame_style", frame.frame_style).Number("frame_color_variation", frame.frame_color_variation);
  });
  Lines(lines, frame.detail.masked_area);
  Lines(lines, frame.detail.gradient);
  Lines(lines, frame.detail.texture);
  Lines(lines, frame.line);
  Lines(lines, frame.vignette);
  Lines(lines, frame.resized_rect);
  Lines(lines, frame.misc);
}

}  // namespace

double frameParamLength::Evaluate(int32_t edge, int32_t otherEdge) const {
  const auto [shorter, longer] = std::minmax(edge, otherEdge);
  return frame_length_edge * static_cast<float>(edge) + frame_length_long_edge * static_cast<float>(longer) +
         frame_length_short_edge * static_cast<float>(shorter) + frame_length_c;
}

void PrintLines(zv_line_printer& lines, const frameParam& description) { Lines(lines, description); }
void PrintLines(zv_line_printer& lines, const frameParamRect& rect) { Lines(lines, rect); }
void PrintLines(zv_line_printer& lines, const frameParamColor& color) { Lines(lines, color); }
void ParseLines(zv_line_scanner& lines, frameParam& description) { Lines(lines, description); }
void ParseLines(zv_line_scanner& lines, frameParamRect& rect) { Lines(lines, rect); }
void ParseLines(zv_line_scanner& lines, frameParamColor& color) { Lines(lines, color); }

// Refuses two dots anywhere, even inside a name such as a..b. An empty name and forward slashes
// after the first character pass, so a caller that wants neither has to check for them itself.
bool IsSafeTextureName(std::string_view name) {
  return !name.starts_with('/') && name.find("..") == name.npos && name.find('\\') == name.npos;
}
