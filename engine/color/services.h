#pragma once

// What the rest of the engine asks of the colour engine besides pipe stages. Every function may be called from any
// thread, and starts the colour engine if nobody has yet.

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "foundation/color/chromaticity.h"
#include "foundation/color/color_space.h"
#include "foundation/text/string.h"

class zv_output_color_space;

enum class zv_color_model { kGray, kRGB, kLab, kCMYK, kXYZ };

constexpr uint32_t ChannelsOfModel(zv_color_model model) {
  return model == zv_color_model::kGray ? 1 : model == zv_color_model::kCMYK ? 4 : 3;
}

zv_color_model ModelOfSpaceCode(ColorSpaceCode code);

void InitHuxEngine();

/// The most threads that one large conversion is spread over.
void SetHuxThreadCount(uint32_t count);

/// Grey, RGB, Lab or CMYK; nothing for other spaces and for bytes that are no profile.
std::optional<zv_color_model> GetICCProfileColorModel(std::span<const uint8_t> profile);

/// Empty when there is none that can be read, or it has more than 255 characters.
dng_string GetICCProfileDescription(std::span<const uint8_t> profile);

/// Sets the space to a custom profile; raises kErrorBadFormat unless it is a grey, RGB or CMYK one.
void SetOutputICCProfile(zv_output_color_space& space, std::span<const uint8_t> profile);

/// The first of the spaces that converts colours as the profile does, or null. Profiles above 10 KB are never
/// recognised. Raises kErrorBadFormat for a bad profile.
const dng_color_space* FindMatchingSpace(std::span<const uint8_t> profile,
                                         std::span<const dng_color_space* const> spaces);

/// A display profile with the D50 white; `gamma` is the decoding exponent, such as 2.2. Empty for impossible values.
std::vector<uint8_t> MakeGrayICCProfile(double gamma);

/// Likewise for RGB.
std::vector<uint8_t> MakeRGBICCProfile(dng_xy_coord white, dng_xy_coord red, dng_xy_coord green, dng_xy_coord blue,
                                       double gamma);

/// Converts samples of 0..65535 in place. An empty profile stands for gamma 2.2. Raises kErrorBadFormat unless both
/// the profile and the space are grey.
void ConvertGrayToSpace(std::span<const uint8_t> profile, const dng_color_space& space, std::span<uint16_t> samples);
