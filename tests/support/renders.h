#pragma once

// Rendering in tests:
//
//   const auto negative = test::MakeTestNegative(test::MakeScene(96, 64));
//   zv_params params = test::SettingsFor(*negative, {{Setting::kDehaze, 50}});
//   const test::Pixels pixels = test::Render(*negative, params);
//   test::WritePicture("/tmp/dehaze.png", pixels);

#include <array>
#include <initializer_list>
#include <optional>
#include <string>
#include <utility>

#include "render/pipe/buffer.h"
#include "settings/params.h"
#include "support/images.h"
#include "support/test_negative.h"

namespace test {

using SettingValues = std::initializer_list<std::pair<Setting, int32_t>>;

/// The negative's own defaults with some sliders moved, for 16-bit sRGB.
zv_params SettingsFor(const zv_negative& negative, SettingValues values = {});

struct RenderOptions {
  /// That of the crop unless given.
  std::optional<dng_point> size = std::nullopt;
  uint32_t level = 0;
  BufferType bufferType = BufferType::k16;
  uint32_t threads = 2;
};

/// Prepares the settings as the editor does, and renders them without dither.
Pixels Render(const zv_negative& negative, zv_params params, const RenderOptions& options = {});

/// What the sliders make of a flat colour in linear ProPhoto RGB; the result is in that space too.
std::array<float, 3> RenderColor(std::array<float, 3> color, SettingValues values = {},
                                 const TestNegativeOptions& negativeOptions = {});

/// Whether one thread with large tiles and eight with small, odd ones give the very same samples.
bool RendersAlikeForAnyTiling(const zv_negative& negative, const zv_params& params, RenderOptions options = {});

/// Any file that the engine reads, such as one of the sample pictures.
std::unique_ptr<zv_negative> OpenNegative(const std::string& path);

}  // namespace test
