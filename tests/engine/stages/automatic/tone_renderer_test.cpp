#include <gtest/gtest.h>

#include <cmath>
#include <functional>

#include "foundation/host/engine_host.h"
#include "stages/automatic/ai/renderer.h"
#include "support/byte_picture.h"
#include "support/renders.h"
#include "support/test_negative.h"

namespace test {
namespace {

using namespace photo_ai;
using enum Setting;

constexpr int32_t kSide = 128;

/// A dim ramp of colours, which the engine's automatic tone brightens.
std::unique_ptr<zv_negative> DimRamp() {
  BytePicture picture(kSide, kSide, 3);
  for (uint32_t y = 0; y < kSide; ++y)
    for (uint32_t x = 0; x < kSide; ++x)
      for (uint32_t c = 0; c < 3; ++c) picture.At(x, y, c) = uint8_t((x + y / 2 + c * 20) % 120);
  return MakeTestNegative(picture);
}

RendererFotokern OpenedOn(const zv_negative& negative) {
  const zv_params params = SettingsFor(negative);
  RendererFotokern renderer("fotokern");
  EXPECT_EQ(renderer.Analyze(&negative, &params.fAdjust, params.fCrop, 1), Renderer::kSucceeded);
  return renderer;
}

TEST(ToneRendererValues, EachNamedControlSetsItsPositionOfTheWorkingValues) {
  const auto negative = DimRamp();
  struct Control {
    int32_t position;
    void (Renderer::*set)(int32_t);
    int32_t (Renderer::*get)() const;
  };
  const Control controls[] = {
      {1, &Renderer::SetContrast, &Renderer::GetContrast},  {2, &Renderer::SetHighlights, &Renderer::GetHighlights},
      {3, &Renderer::SetShadows, &Renderer::GetShadows},    {4, &Renderer::SetWhites, &Renderer::GetWhites},
      {5, &Renderer::SetBlacks, &Renderer::GetBlacks},      {10, &Renderer::SetSaturation, &Renderer::GetSaturation},
      {11, &Renderer::SetVibrance, &Renderer::GetVibrance},
  };
  for (const Control& control : controls) {
    RendererFotokern renderer = OpenedOn(*negative);
    Renderer& base = renderer;
    std::invoke(control.set, base, 37);
    std::vector<int32_t> expected = renderer.Neutral().ToneVector();
    expected[control.position] = 37;
    EXPECT_EQ(renderer.Working().ToneVector(), expected) << control.position;
    EXPECT_EQ(std::invoke(control.get, base), 37) << control.position;
    base.SetWorkingTone(control.position, -12);
    EXPECT_EQ(std::invoke(control.get, base), -12) << control.position;
  }

  // The next Lab rendition renders them.
  RendererFotokern renderer = OpenedOn(*negative);
  std::vector<uint16_t> flat(3 * kSide * kSide), contrasty(flat.size());
  ASSERT_EQ(renderer.RenderLab(flat.data(), kSide, kSide, 3, 0), Renderer::kSucceeded);
  renderer.SetContrast(80);
  ASSERT_EQ(renderer.RenderLab(contrasty.data(), kSide, kSide, 3, 0), Renderer::kSucceeded);
  EXPECT_NE(flat, contrasty);
}

}  // namespace
}  // namespace test
