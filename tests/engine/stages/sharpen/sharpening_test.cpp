/*
 * Renders one synthetic negative, a soft vertical edge with faint ripples to its left, under
 * different sharpening settings and compares neighbouring pixels. The capture tests run once per
 * process version through a fixture that fills the version in, while the local and output tests
 * build their parameters themselves. The slope across the edge stands for sharpness, the ripples
 * for fine detail and column 100 for a flat area. The last test renders nothing: it reads output
 * parameters and changes the process-wide engine configuration, which it has to put back.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "foundation/host/config.h"
#include "stages/sharpen/output_sharpen.h"
#include "support/masks.h"
#include "support/renders.h"

namespace test {
namespace {

using enum Setting;

constexpr int32_t kEdge = 60;

/// A soft grey edge down the middle, and faint ripples over the left third.
std::unique_ptr<zv_negative> SoftEdge() {
  return MakeTestNegative({80, 120}, [](int32_t, int32_t col) {
    const double ripple = col < 40 ? 0.002 * (col % 4 < 2 ? 1 : -1) : 0;
    // The half pixel centres the tanh between columns 59 and 60, where its arguments are -1/3 and
    // +1/3. These two columns differ by about 0.096 in the source, the steepest pair in the
    // picture.
    const auto level = static_cast<float>(0.25 + 0.15 * std::tanh((col - kEdge + 0.5) / 1.5) + ripple);
    return std::array{level, level, level};
  });
}

double Slope(const Pixels& pixels, int32_t row = 40) { return pixels(row, kEdge) - pixels(row, kEdge - 1); }
// Column 21 is on a crest and column 22 in the trough beside it (21 % 4 = 1, 22 % 4 = 2), so the
// source difference is 0.004.
double Ripple(const Pixels& pixels) { return pixels(40, 21) - pixels(40, 22); }

class CaptureSharpening : public testing::TestWithParam<zv_process_version> {
 protected:
  zv_params Settings(SettingValues values) const {
    zv_params params = SettingsFor(*fNegative, values);
    params.fAdjust.fProcessVersion = GetParam();
    return params;
  }
  Pixels With(SettingValues values) const { return Render(*fNegative, Settings(values)); }

  std::unique_ptr<zv_negative> fNegative = SoftEdge();
};

TEST_P(CaptureSharpening, SteepensEdgesAndLeavesFlatPartsAlone) {
  const Pixels plain = With({}), some = With({{kSharpness, 40}}), much = With({{kSharpness, 150}});
  EXPECT_GT(Slope(some), 1.05 * Slope(plain));
  EXPECT_GT(Slope(much), 1.05 * Slope(some));
  for (uint32_t plane = 0; plane < 3; ++plane) {
    EXPECT_NEAR(much(40, 100, plane), plain(40, 100, plane), 0.0005);
    // The source is grey, so planes that part at the edge would show as a colour fringe.
    EXPECT_NEAR(much(40, kEdge, plane), much(40, kEdge, 0), 0.001);
  }
  EXPECT_TRUE(RendersAlikeForAnyTiling(*fNegative,
                                       Settings({{kSharpness, 120}, {kSharpenRadius, 30}, {kSharpenEdgeMasking, 30}})));
}

TEST_P(CaptureSharpening, DetailBringsOutRipplesAndMaskingSparesThem) {
  const Pixels plain = With({}), detailed = With({{kSharpness, 100}, {kSharpenDetail, 100}});
  EXPECT_GT(Ripple(detailed), 1.2 * Ripple(With({{kSharpness, 100}, {kSharpenDetail, 0}})));

  const Pixels masked = With({{kSharpness, 100}, {kSharpenDetail, 100}, {kSharpenEdgeMasking, 60}});
  // Masking has to return the ripples to within a tenth of the unsharpened render while the far
  // steeper edge still gains.
  EXPECT_NEAR(Ripple(masked), Ripple(plain), 0.1 * Ripple(plain));
  EXPECT_GT(Slope(masked), 1.1 * Slope(plain));
}

TEST_P(CaptureSharpening, ShowsWhatEachSliderDoes) {
  const auto view = [&](Setting id, int32_t masking) {
    zv_params params = Settings({{kSharpness, 50}, {kSharpenEdgeMasking, masking}});
    params.fView.fVisualized[id] = true;
    return Render(*fNegative, params);
  };
  const Pixels mask = view(kSharpenEdgeMasking, 60);
  EXPECT_GT(mask(40, kEdge), 0.7);
  EXPECT_LT(mask(40, 100), 0.01);
  EXPECT_GT(view(kSharpenEdgeMasking, 0)(40, 100), 0.99);

  zv_params edges = Settings({});
  edges.fView.fShowEdgeMask = true;
  const Pixels edgeMask = Render(*fNegative, edges);
  EXPECT_GT(edgeMask(40, kEdge) - edgeMask(40, 100), 0.7);

  for (const Setting id : {kSharpenRadius, kSharpenDetail}) {
    const Pixels relief = view(id, 0);
    // Column 48 is flat and dark, past the ripples; column 100 is flat and bright. Equal values
    // there mean that the relief drops the level of the picture and keeps the differences near the
    // edge.
    EXPECT_NEAR(relief(40, 48), relief(40, 100), 0.005);
    EXPECT_GT(relief(40, kEdge + 1), relief(40, 100) + 0.005);
    EXPECT_LT(relief(40, kEdge - 2), relief(40, 100) - 0.005);
  }
  // Visualising the sharpness slider gives the ordinary sharpened render, not a mask or a relief.
  EXPECT_LT(MaxDifference(view(kSharpness, 0), With({{kSharpness, 50}})), 0.002);
}

INSTANTIATE_TEST_SUITE_P(, CaptureSharpening, testing::Values(zv_process_version::k2003, zv_process_version::k2012));

TEST(LocalSharpness, SharpensFadesAndBlursOnlyUnderItsMask) {
  const auto negative = SoftEdge();
  const auto settings = [&](int32_t slider, float local) {
    zv_params params = SettingsFor(*negative, {{kSharpness, slider}});
    if (local != 0) AddCorrection(params, Gradient({0.45, 0.5}, {0.55, 0.5}), LocalValue::kSharpness, local);
    return params;
  };
  // Rows on opposite sides of the gradient, of 80 in all, well clear of its transition around the
  // middle.
  constexpr int32_t kOutside = 8, kInside = 72;
  const double plain = Slope(Render(*negative, settings(0, 0))), sharp = Slope(Render(*negative, settings(60, 0)));

  const Pixels raised = Render(*negative, settings(0, 1));
  EXPECT_GT(Slope(raised, kInside), 1.1 * plain);
  EXPECT_NEAR(Slope(raised, kOutside), plain, 0.0005);
  // Half of the negative range cancels a slider of 60; going on to -1 blurs the edge below its
  // unsharpened slope.
  const Pixels faded = Render(*negative, settings(60, -0.5f));
  EXPECT_NEAR(Slope(faded, kInside), plain, 0.0005);
  EXPECT_NEAR(Slope(faded, kOutside), sharp, 0.0005);
  EXPECT_LT(Slope(Render(*negative, settings(60, -1)), kInside), 0.3 * plain);
  for (const float local : {1.0f, -1.0f}) EXPECT_TRUE(RendersAlikeForAnyTiling(*negative, settings(0, local)));
}

TEST(OutputSharpening, GrowsWithItsLevel) {
  const auto negative = SoftEdge();
  zv_params params = SettingsFor(*negative);
  const Pixels plain = Render(*negative, params);
  double slope = Slope(plain);
  for (const auto level : {OutputSharpenLevel::kLow, OutputSharpenLevel::kStandard, OutputSharpenLevel::kHigh}) {
    params.fOutputSharpen = {.fEnabled = true, .fLevel = level};
    const Pixels pixels = Render(*negative, params);
    EXPECT_GT(Slope(pixels), 1.01 * slope);
    EXPECT_NEAR(pixels(40, 100), plain(40, 100), 0.0005);
    // Carried over so that the next level is compared with this one and not with the plain render.
    slope = Slope(pixels);
  }
  EXPECT_TRUE(RendersAlikeForAnyTiling(*negative, params, {.size = dng_point(60, 90)}));
}

TEST(OutputSharpening, InterpolatesThePapersTablesOnceMediaAreToldApart) {
  const auto glossy = [](double resolution) {
    return MakeOutputSharpenParams(OutputMedia::kGlossyPaper, OutputSharpenLevel::kHigh, resolution);
  };
  EXPECT_EQ(glossy(180), glossy(480));
  // The configuration is shared by the whole process, so one that is already installed must not be
  // replaced here.
  if (GetEngineConfig()) GTEST_SKIP() << "The engine has been started";

  InstallEngineConfig({.fMediaOutputSharpening = true});
  EXPECT_DOUBLE_EQ(glossy(270).fAmount, 2.5);
  EXPECT_DOUBLE_EQ(glossy(270).fHaloRadius, 2.1 * std::numbers::sqrt2);
  EXPECT_DOUBLE_EQ(glossy(270).fOverlay, 0.85);
  // Resolutions beyond 180 and 480 take the values at those ends instead of being extrapolated.
  EXPECT_EQ(glossy(150), glossy(180));
  EXPECT_EQ(glossy(600), glossy(480));
  EXPECT_THROW(MakeOutputSharpenParams(static_cast<OutputMedia>(3), OutputSharpenLevel::kLow, 72), dng_exception);
  RemoveEngineConfig();
}

}  // namespace
}  // namespace test
