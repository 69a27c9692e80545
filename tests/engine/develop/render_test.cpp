#include "render/context/render.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <cmath>
#include <functional>
#include <thread>

#include "api/view/bitmap.h"
#include "develop/output.h"
#include "foundation/color/color_space.h"
#include "foundation/host/engine_host.h"
#include "negative/profiles/camera_profile.h"
#include "render/cache/result_cache.h"
#include "render/pipe/image_stages.h"
#include "render/pipe/options.h"
#include "render/pipe/pipe.h"
#include "render/stages/table.h"
#include "settings/retouch/retouch_params.h"
#include "stages/tone/curves.h"
#include "support/byte_picture.h"
#include "support/dng_files.h"
#include "support/raises.h"
#include "support/renders.h"
#include "support/stages.h"
#include "support/temporary_folder.h"

namespace test {
namespace {

using enum Setting;
using testing::Each;
using testing::FloatNear;

constexpr TestNegativeOptions kRaw = {.fSceneReferred = true};

/// Eleven stops of grey from left to right, tinted more and more toward the bottom.
std::unique_ptr<zv_negative> MakeWedge(const TestNegativeOptions& options = {}) {
  const auto color = [](int32_t row, int32_t col) {
    const float level = std::exp2(static_cast<float>(col - 127) / 12);
    return std::array{level, level * (1 - static_cast<float>(row) / 80), level * (1 - static_cast<float>(row) / 50)};
  };
  return MakeTestNegative({32, 128}, color, options);
}

TEST(Render, GivesAnUneditedPictureBack) {
  for (const uint32_t channels : {1, 3}) {
    const BytePicture picture = MakeScene(150, 100, channels);
    const auto negative = MakeTestNegative(picture);
    for (const auto version : {zv_process_version::k2003, zv_process_version::k2010, zv_process_version::k2017}) {
      for (const BufferType type : {BufferType::k16, BufferType::k32}) {
        zv_params params = SettingsFor(*negative);
        params.fAdjust.fProcessVersion = version;
        const auto original = [&](int32_t row, int32_t col, uint32_t plane) {
          return picture.At(col, row, plane % channels) / 255.0;
        };
        EXPECT_LT(MaxDifference(Render(*negative, params, {.bufferType = type}), original) * 255, 0.75)
            << channels << " channels, " << ProcessVersionYear(version);
      }
    }
  }
}

TEST(Render, ShowsTheCameraNeutralAsGrey) {
  const dng_vector_3 neutral(0.45, 1, 0.68);
  for (const float level : {0.02f, 0.2f, 0.6f}) {
    const auto patch = [&](int32_t, int32_t) {
      return std::array{static_cast<float>(neutral[0]) * level, level, static_cast<float>(neutral[2]) * level};
    };
    const auto negative = MakeTestNegative({16, 16}, patch, kRaw);
    auto profile = std::make_unique<dng_camera_profile>();
    profile->SetName("Embedded");
    profile->SetColorMatrix1(dng_matrix_3by3(0.67, -0.06, -0.10, -0.43, 1.21, 0.25, -0.09, 0.22, 0.57));
    negative->ClearProfiles();
    negative->AddProfile(std::move(profile));
    negative->SetCameraNeutral(neutral);
    negative->SetCameraWhiteXY({0, 0});

    for (const auto version : {zv_process_version::k2010, zv_process_version::k2017}) {
      zv_params params = SettingsFor(*negative);
      params.fAdjust.fProcessVersion = version;
      const Pixels pixels = Render(*negative, params);
      EXPECT_NEAR(pixels(8, 8, 0), pixels(8, 8, 1), 1.0 / 255);
      EXPECT_NEAR(pixels(8, 8, 2), pixels(8, 8, 1), 1.0 / 255);
      EXPECT_GT(pixels(8, 8, 1), level);
    }
  }
}

TEST(Render, ShowsAGreyPatchOfADNGFileAsGreyAtItsAsShotNeutral) {
  const TemporaryFolder folder;
  for (const bool mosaic : {true, false}) {
    for (const double grey : {0.05, 0.18, 0.5}) {
      const auto path = folder / "patch.dng";
      WriteFile(path,
                MakeTestDNG({24, 32}, Flat({grey, grey, grey}), {.fMosaic = mosaic, .fNeutral = {0.42, 1, 0.71}}));
      const auto negative = OpenNegative(path);
      const Pixels pixels = Render(*negative, SettingsFor(*negative));
      const double green = pixels(12, 16, 1);
      EXPECT_NEAR(pixels(12, 16, 0), green, 1.0 / 255) << mosaic << ", " << grey;
      EXPECT_NEAR(pixels(12, 16, 2), green, 1.0 / 255) << mosaic << ", " << grey;
      EXPECT_GT(green, grey);
    }
  }
}

TEST(Render, TakesARawPictureThroughItsFlareAndTheBaseCurve) {
  const double expected = dng_tone_curve_tvq3_default::Get().Evaluate((0.25 - 0.005) / 0.995);
  EXPECT_THAT(RenderColor({0.25f, 0.25f, 0.25f}, {}, kRaw), Each(FloatNear(expected, 0.001)));
}

/// A DNG file of linear greys, opened and rendered with its defaults: its baseline exposure, whether the file's or its
/// profile's, is a gain that comes once, before the flare of 0.005 and then the profile's tone curve or, where it has
/// none, the base curve, of which the figures here are the published ones at 3/16 and 1/4 (each to five places).
TEST(Render, GivesADNGFilesGreysItsBaselineExposureOnceThenTheFlareAndOneCurve) {
  struct Case {
    double fCurveInput;
    double fCurveOutput;
    double fBaselineExposure;
    double fProfileOffset;
    bool fProfileCurve;  ///< Through (1/4, 0.35), where a spline through three points passes exactly.
  };
  const Case cases[] = {{0.1875, 0.40389, 0, 0, false},
                        {0.25, 0.52069, 1, 0, false},
                        {0.1875, 0.40389, 0.5, 0.5, false},
                        {0.25, 0.35, 0.5, 0, true}};
  constexpr double kFlare = 0.005;
  const TemporaryFolder folder;
  for (const Case& c : cases) {
    const double grey = (c.fCurveInput * (1 - kFlare) + kFlare) / std::exp2(c.fBaselineExposure + c.fProfileOffset);
    zv_host host;
    const auto photograph = Photograph(host, {24, 32}, Flat({grey, grey, grey}), {.fNeutral = {0.42, 1, 0.71}});
    photograph->SetBaselineExposure(c.fBaselineExposure);
    auto profile = std::make_unique<dng_camera_profile>(photograph->ProfileByIndex(0));
    profile->SetBaselineExposureOffset(c.fProfileOffset);
    if (c.fProfileCurve) {
      dng_point_curve curve;
      curve.fCoord = {{0, 0}, dng_point_real64(/*v=*/0.35, /*h=*/0.25), {1, 1}};
      profile->SetToneCurve(curve);
    }
    photograph->ClearProfiles();
    photograph->AddProfile(std::move(profile));
    const auto path = folder / "greys.dng";
    WriteFile(path, DNGOf(*photograph));

    const auto negative = OpenNegative(path);
    zv_params params = SettingsFor(*negative);
    params.fOutputSpace.SetBuiltIn(ColorSpaceCode::kProPhotoLinear);
    const Pixels pixels = Render(*negative, params);
    for (uint32_t plane = 0; plane < 3; ++plane) {
      EXPECT_NEAR(pixels(12, 16, plane), c.fCurveOutput, 0.002)
          << "grey " << grey << ", baseline " << c.fBaselineExposure << " + " << c.fProfileOffset
          << (c.fProfileCurve ? ", profile curve" : "");
    }
  }
}

/// The older process versions take a negative baseline exposure partly into their curve, so only a positive one is
/// the same as the slider there.
TEST(Render, GivesABaselineExposureAsTheExposureSliderWouldInEveryProcessVersion) {
  struct Case {
    zv_process_version fVersion;
    double fStops;
  };
  using enum zv_process_version;
  for (const Case& c : {Case{k2003, 1}, Case{k2010, 1}, Case{k2017, 1}, Case{k2017, -0.5}}) {
    const Setting slider = c.fVersion == k2017 ? kExposure2012 : kExposure;
    const auto render = [&](double baseline, int32_t exposure) {
      const auto negative = MakeWedge(kRaw);
      negative->SetBaselineExposure(baseline);
      zv_params params = SettingsFor(*negative, {{slider, exposure}});
      params.fAdjust.fProcessVersion = c.fVersion;
      return Render(*negative, params);
    };
    EXPECT_EQ(render(c.fStops, 0), render(0, RoundTo<int32_t>(100 * c.fStops)))
        << ProcessVersionYear(c.fVersion) << ", " << c.fStops << " stops";
  }
}

TEST(Render, AStopOfExposureDoublesTheShadows) {
  for (const PixelType type : {PixelType::kUint16, PixelType::kFloat}) {
    const auto negative = MakeWedge({.fSceneReferred = true, .fPixelType = type});
    const auto shadow = [&](int32_t exposure) {
      zv_params params = SettingsFor(*negative, {{kExposure2012, exposure}, {kBlacks2012, 25}});
      params.fOutputSpace.SetBuiltIn(ColorSpaceCode::kProPhotoLinear);
      params.fView.fSkipBaseCurve = true;
      return Render(*negative, params)(0, 55, 1);
    };
    for (const int32_t stops : {-3, -1, 0, 1, 2}) EXPECT_NEAR(std::log2(shadow(100 * stops)), stops - 6, 0.02);
  }
}

TEST(Render, SlidersMoveTheirPartOfTheRangeAndKeepItsOrder) {
  struct Case {
    Setting id;
    int32_t amount;
    int32_t col;  // Is brightened by a positive amount.
    zv_process_version version = zv_process_version::k2017;
  };
  constexpr auto kOld = zv_process_version::k2010;
  for (const TestNegativeOptions& options : {TestNegativeOptions(), kRaw}) {
    const auto negative = MakeWedge(options);
    for (const Case& c : {Case{kExposure2012, 500, 90}, Case{kContrast2012, 100, 112}, Case{kWhites2012, 100, 112},
                          Case{kBlacks2012, 100, 70}, Case{kParametricLights, 100, 112}, Case{kExposure, 200, 90, kOld},
                          Case{kBrightness, 150, 90, kOld}}) {
      const auto render = [&](int32_t amount) {
        zv_params params = SettingsFor(*negative, {{c.id, amount}, {kSharpness, 0}, {kColorNoiseReduction, 0}});
        params.fAdjust.fProcessVersion = c.version;
        const Pixels pixels = Render(*negative, params);
        for (int32_t col = 1; col < 128; ++col) EXPECT_GE(pixels(0, col, 1), pixels(0, col - 1, 1) - 1e-4);
        return pixels(0, c.col, 1);
      };
      SCOPED_TRACE(SettingName(c.id));
      EXPECT_GT(render(c.amount), render(0) + 0.01);
      EXPECT_LT(render(-c.amount), render(0) - 0.01);
    }
  }
}

TEST(Render, ColourSettingsActOnTheirChannels) {
  const auto grey = RenderColor({0.5f, 0.2f, 0.1f}, {{kSaturation, -100}});
  EXPECT_THAT(grey, Each(FloatNear(grey[1], 0.001)));

  const auto negative = MakeWedge();
  const Pixels plain = Render(*negative, SettingsFor(*negative));
  zv_params warm = SettingsFor(*negative);
  warm.fAdjust.SetCustomTempTint({.fTemperature = 40});
  const Pixels warmed = Render(*negative, warm);
  EXPECT_GT(warmed(0, 100, 0), warmed(0, 100, 2) + 0.05);
  EXPECT_GT(warmed(0, 127, 2), 0.98) << "White stays white";

  zv_params curved = SettingsFor(*negative);
  curved.fOutputSpace.SetBuiltIn(ColorSpaceCode::kProPhotoSRGBGamma);
  curved.fAdjust.fToneCurve2012.fChannels[zv_tone_curve::kBlue] = {{0, 255}, {255, 0}};
  const Pixels inverted = Render(*negative, curved);
  EXPECT_NEAR(inverted(0, 100, 1), plain(0, 100, 1), 0.002);
  EXPECT_NEAR(inverted(0, 100, 2), 1 - plain(0, 100, 2), 0.002);
}

TEST(Render, IsTheSameForAnyTilingAndThreadCount) {
  const auto negative = MakeTestNegative(MakeScene(300, 200));
  zv_params params = SettingsFor(*negative, {{kExposure2012, 70}, {kBlacks2012, -30}, {kSaturation, 20}});
  params.fAdjust.SetCustomTempTint({15, -10});
  EXPECT_TRUE(RendersAlikeForAnyTiling(*negative, params));

  params.fCrop = {.fTop = 0.15, .fLeft = 0.2, .fBottom = 0.85, .fRight = 0.8, .fAngle = 10};
  for (const RenderKind kind : {RenderKind::kSave, RenderKind::kScreen, RenderKind::kCoarse}) {
    params.fView.SetRenderKind(kind);
    EXPECT_TRUE(RendersAlikeForAnyTiling(*negative, params));
    EXPECT_TRUE(
        RendersAlikeForAnyTiling(*negative, params, {.size = dng_point(50, 70), .bufferType = BufferType::k32}));
  }
}

TEST(Render, TakesLargerTilesWhereEveryThreadStillGetsSeveral) {
  const ScopedPipeOptions options({.fBaseTileSide = 256});
  const auto negative = MakeTestNegative(MakeScene(1280, 960));
  zv_host host;
  host.SetThreadCount(2);
  const zv_params params = SettingsFor(*negative, {{kSharpness, 40}});
  const dng_point size = negative->LevelBounds(0).Size();
  const auto tile = [&](const dng_rect& area) {
    zv_stage_put_image sink;
    zv_render render(*negative, sink);
    render.BuildRenderPipe(host, params, {size, size, area});
    return render.MaxTileSize();
  };
  const int32_t side = static_cast<int32_t>(zv_pipe_options::kDefaultBufferMultiplier);
  EXPECT_EQ(tile(dng_rect(size)), dng_point(side, side));
  EXPECT_EQ(tile(dng_rect(0, 0, 480, 640)), dng_point(256, 256));
}

TEST(Render, ThreadsShareOneNegativeAndItsCachedSource) {
  const auto negative = MakeTestNegative(MakeScene(300, 200));
  zv_params params = SettingsFor(*negative, {{kExposure2012, 50}});
  params.fView.SetRenderKind(RenderKind::kScreen);
  // The callback sees the tiles of the source as they are computed.
  std::atomic<int> tiles = 0;
  params.fAdjust.fOpenEye.AddEye({.fEnabled = true});
  params.fAdjust.fOpenEye.fCallbackContext = &tiles;
  params.fAdjust.fOpenEye.fCallback = [](void* count, const dng_rect&, zv_pipe_buffer_16&, dng_point size, int32_t) {
    EXPECT_EQ(size, dng_point(200, 300));
    ++*static_cast<std::atomic<int>*>(count);
  };
  const RenderOptions smaller = {.size = dng_point(100, 150)};

  std::array<Pixels, 4> results;
  {
    std::vector<std::jthread> threads;
    for (Pixels& result : results) threads.emplace_back([&] { result = Render(*negative, params, smaller); });
  }
  EXPECT_THAT(results, Each(results[0]));

  EXPECT_GT(tiles.exchange(0), 0);
  params[kExposure2012] = 80;
  EXPECT_NE(Render(*negative, params, smaller), results[0]);
  EXPECT_EQ(tiles, 0);
}

TEST(Render, ScreenRendersTakeTheSceneColoursThatTheRenderBeforeKept) {
  // Floats above 1 show whether floats are kept as floats.
  const auto color = [](int32_t row, int32_t col) {
    return std::array{static_cast<float>(col) / 150, static_cast<float>(row) / 200, 0.3f};
  };
  const auto makers = std::to_array<std::function<std::unique_ptr<zv_negative>()>>({
      [] { return MakeTestNegative(MakeScene(300, 200)); },
      [&] { return MakeTestNegative({200, 300}, color, kRaw); },
      [&] { return MakeTestNegative({200, 300}, color, {.fSceneReferred = true, .fPixelType = PixelType::kFloat}); },
  });
  const auto changes = std::to_array<std::function<void(zv_params&)>>({
      [](zv_params& p) { p[kContrast2012] = 30; },
      [](zv_params& p) { p[kSplitToningShadowSaturation] = 40; },
      [](zv_params& p) { p.fAdjust.SetCustomTempTint({15, -10}); },
      [](zv_params& p) { p.fAdjust.SetCustomTempTint({-20, 5}); },
      [](zv_params& p) { p[kShadows2012] = 60; },
      // From here on the noise reduction keeps its own input, which a change of the scene's colours must not reuse.
      [](zv_params& p) { p[kLuminanceSmoothing] = 40; },
      [](zv_params& p) { p[kLuminanceSmoothing] = 70; },
      [](zv_params& p) { p[kColorNoiseReduction] = 60; },
      [](zv_params& p) { p.fAdjust.SetCustomTempTint({5, 5}); },
      [](zv_params& p) { p[kRedHue] = 40; },
  });
  std::vector<std::unique_ptr<zv_negative>> twins;
  for (const RenderKind kind : {RenderKind::kScreen, RenderKind::kCoarse}) {
    for (const auto& make : makers) {
      const auto negative = make();
      zv_params params = SettingsFor(*negative, {{kExposure2012, 20}});
      params.fView.SetRenderKind(kind);
      const size_t kept = zv_stage_result_cache::Get().ImageCount();
      for (size_t change = 0; change < changes.size(); ++change) {
        changes[change](params);
        // A negative of its own has nothing kept. Closing it would empty the cache, so it stays open.
        const Pixels expected = Render(*twins.emplace_back(make()), params);
        // The first render asks for the scene's colours, the second keeps them, the third reads them; unless the
        // change comes after them, when the first finds them kept for the settings before.
        for (int round = 0; round < 3; ++round) {
          EXPECT_EQ(MaxDifference(Render(*negative, params), expected), 0)
              << static_cast<int>(kind) << " " << change << " " << round;
        }
      }
      EXPECT_GT(zv_stage_result_cache::Get().ImageCount(), kept);
    }
  }
}

TEST(Render, AMoveOfANoiseSliderFiltersTheInputThatTheRenderBeforeKept) {
  const auto make = [] { return MakeTestNegative(MakeScene(300, 200)); };
  const auto negative = make();
  const auto twin = make();
  zv_params params = SettingsFor(*negative);
  params.fView.SetRenderKind(RenderKind::kScreen);
  // The callback sees the tiles of the source as they are computed.
  std::atomic<int> tiles = 0;
  params.fAdjust.fOpenEye.AddEye({.fEnabled = true});
  params.fAdjust.fOpenEye.fCallbackContext = &tiles;
  params.fAdjust.fOpenEye.fCallback = [](void* count, const dng_rect&, zv_pipe_buffer_16&, dng_point, int32_t) {
    ++*static_cast<std::atomic<int>*>(count);
  };
  // The first move asks for the filter's input, the second keeps it, the rest read it. A render that is the same as
  // the one before reads the filter's result, and asks for nothing.
  for (const int32_t amount : {30, 40}) {
    params[kLuminanceSmoothing] = amount;
    Render(*negative, params);
  }
  for (const int32_t amount : {50, 80}) {
    params[kLuminanceSmoothing] = amount;
    const Pixels expected = Render(*twin, params);
    tiles = 0;
    EXPECT_EQ(MaxDifference(Render(*negative, params), expected), 0) << amount;
    EXPECT_EQ(tiles, 0) << amount;
  }
}

TEST(Render, MovesOfTheWhiteBalanceConvertTheColoursThatTheRenderBeforeKept) {
  // Floats above 1 show whether a float picture's colours are kept as floats.
  const auto color = [](int32_t row, int32_t col) {
    return std::array{static_cast<float>(col) / 150, static_cast<float>(row) / 200, 0.3f};
  };
  const auto makers = std::to_array<std::function<std::unique_ptr<zv_negative>()>>({
      [] { return MakeTestNegative(MakeScene(300, 200)); },
      [&] { return MakeTestNegative({200, 300}, color, {.fSceneReferred = true, .fPixelType = PixelType::kFloat}); },
  });
  for (size_t maker = 0; maker < makers.size(); ++maker) {
    const auto negative = makers[maker]();
    const auto twin = makers[maker]();
    // Without noise reduction, which keeps its own input.
    zv_params params = SettingsFor(*negative, {{kExposure2012, 20}, {kColorNoiseReduction, 0}});
    params.fView.SetRenderKind(RenderKind::kScreen);
    std::atomic<int> tiles = 0;
    // The finished picture's source counts its tiles as they are computed; the float one has no stage before the
    // conversion but its pin, whose samples must stay floats.
    if (maker == 0) {
      params.fAdjust.fOpenEye.AddEye({.fEnabled = true});
      params.fAdjust.fOpenEye.fCallbackContext = &tiles;
      params.fAdjust.fOpenEye.fCallback = [](void* count, const dng_rect&, zv_pipe_buffer_16&, dng_point, int32_t) {
        ++*static_cast<std::atomic<int>*>(count);
      };
    }
    // The colours that the second render keeps are those that the camera stage converts, which are the scene's
    // while a finished picture's white is as shot: from the first move of the white on, the source is read no more.
    for (int round = 0; round < 2; ++round) Render(*negative, params);
    for (const zv_temp_tint white : {zv_temp_tint{15, -10}, {-20, 5}, {30, 30}}) {
      params.fAdjust.SetCustomTempTint(white);
      const Pixels expected = Render(*twin, params);
      tiles = 0;
      EXPECT_EQ(MaxDifference(Render(*negative, params), expected), 0) << maker << " " << white.fTemperature;
      EXPECT_EQ(tiles, 0) << maker << " " << white.fTemperature;
    }
  }
}

// Two openings of one file are one picture to the caches, which must still give each the render of its own settings:
// what one keeps, the other asks for with settings that differ only in what went into it.
TEST(Render, TwoOpeningsOfOneFileEachRenderTheirOwnSettings) {
  const TemporaryFolder folder;
  const std::string path = folder / "picture.dng";
  WriteFile(path, MakeTestDNG(MakeScene(300, 200)));
  const std::array openings = {OpenNegative(path), OpenNegative(path)};
  ASSERT_EQ(openings[0]->UniqueID(), openings[1]->UniqueID());

  const auto withSpotFrom = [](dng_point_real64 source) {
    return [source](zv_params& params) {
      zv_retouch_area spot({0.5, 0.4}, 0.05, SpotType::kClone, HealMethod::kGaussian);
      spot.fSource = source;
      spot.fSourceState = SpotSourceState::kSetExplicitly;
      params.fAdjust.fRetouch.AddArea(spot);
    };
  };
  const auto with = [](Setting id, int32_t value) { return [id, value](zv_params& params) { params[id] = value; }; };
  using Edit = std::function<void(zv_params&)>;
  const std::pair<Edit, Edit> cases[] = {
      {withSpotFrom({0.3, 0.7}), withSpotFrom({0.7, 0.3})},
      {[](zv_params& p) { p.fAdjust.SetCustomTempTint({20, -10}); },
       [](zv_params& p) { p.fAdjust.SetCustomTempTint({-20, 10}); }},
      {with(kLuminanceSmoothing, 20), with(kLuminanceSmoothing, 60)},
      {with(kLensManualDistortionAmount, 30), with(kLensManualDistortionAmount, -30)},
      {with(kDehaze, 20), with(kDehaze, 50)},
      {with(kExposure2012, 40), with(kExposure2012, -40)},
  };
  for (size_t c = 0; c < std::size(cases); ++c) {
    std::array<zv_params, 2> settings;
    std::array<Pixels, 2> expected;
    for (size_t i = 0; i < 2; ++i) {
      // A little distortion, so that the warped source is kept as well.
      settings[i] = SettingsFor(*openings[i],
                                {{kExposure2012, 20}, {kLuminanceSmoothing, 30}, {kLensManualDistortionAmount, 10}});
      settings[i].fView.SetRenderKind(RenderKind::kScreen);
      (i == 0 ? cases[c].first : cases[c].second)(settings[i]);
      PurgeStageResultCache();
      expected[i] = Render(*openings[i], settings[i]);
    }
    for (int round = 0; round < 3; ++round) {
      for (size_t i = 0; i < 2; ++i) {
        EXPECT_EQ(MaxDifference(Render(*openings[i], settings[i]), expected[i]), 0) << c << " " << i << " " << round;
      }
    }
  }
}

/// Passes the tiles on to another sink, which thus never takes over the curve that ends the pipe.
class ForwardingSink final : public zv_pipe_stage {
 public:
  explicit ForwardingSink(zv_pipe_stage& sink)
      : zv_pipe_stage({.fPlanes = sink.fPlanes, .fSupports16 = sink.fSupports16}), fSink(sink) {}

  void Process16InPlace(zv_pipe_worker& worker, zv_pipe_buffer_16& buffer, const dng_rect& area) override {
    fSink.Process16InPlace(worker, buffer, area);
  }

 private:
  zv_pipe_stage& fSink;
};

// A screen's bitmap takes only the high bytes of the display space's encoding, so it may look them up itself, in
// place of the encoding's stage: the bytes must stay those of the pipe that keeps the stage. A render of float tiles
// keeps the stage, which interpolates.
TEST(Render, ABitmapThatLooksUpTheDisplayEncodingGetsTheSameBytes) {
  zv_host host;
  const auto negative = MakeWedge();
  for (const ColorSpaceCode space : {ColorSpaceCode::kSRGB, ColorSpaceCode::kGrayGamma22, ColorSpaceCode::kDisplayP3}) {
    zv_params params = SettingsFor(*negative, {{kExposure2012, 40}, {kSaturation, 20}});
    params.fView.fOutputSpaceCode = space;
    const uint32_t planes = RenderedPlanes(*negative, params);
    const dng_point size = negative->LevelBounds(0).Size();
    const auto render = [&](bool forward) {
      KvoBitmap bitmap(size);
      const auto sink = MakeBitmapSink(bitmap, {}, planes);
      ForwardingSink forwarding(*sink);
      zv_render renderer(*negative, forward ? static_cast<zv_pipe_stage&>(forwarding) : *sink);
      renderer.BuildRenderPipe(host, params, {size, size, dng_rect(size)});
      renderer.Run(host, dng_rect(size));
      return bitmap.fPixels;
    };
    EXPECT_EQ(render(false), render(true)) << int(space);
  }

  struct CurveSink final : zv_pipe_stage, zv_curve_sink {
    CurveSink() : zv_pipe_stage({.fPlanes = 3, .fSupports16 = Samples16::kEither}) {}
    bool TakeCurve(std::shared_ptr<const std::vector<uint16_t>> levels) override {
      fLevels = std::move(levels);
      return true;
    }
    std::shared_ptr<const std::vector<uint16_t>> fLevels;
  };
  const dng_1d_function& curve = dng_space_sRGB::Get().GammaFunction();
  const auto handed = [&](BufferType type, auto append) {
    zv_pipe pipe("Curve");
    append(pipe);
    CurveSink sink;
    sink.fLevels = std::make_shared<const std::vector<uint16_t>>();
    HandFinalCurveToSink(pipe, sink, type);
    EXPECT_EQ(pipe.StageCount(), sink.fLevels ? 0u : 1u);
    return sink.fLevels != nullptr;
  };
  const auto all = [&](zv_pipe& pipe) { AppendStage_1dFunction(pipe, curve, 3); };
  EXPECT_TRUE(handed(BufferType::k16, all));
  EXPECT_FALSE(handed(BufferType::k32, all));
  EXPECT_FALSE(handed(BufferType::k16, [&](zv_pipe& pipe) { AppendStage_1dTablePlane(pipe, curve, 3, 1); }));
  EXPECT_FALSE(handed(BufferType::k16, [&](zv_pipe& pipe) { AppendStage_1dFunction(pipe, curve, 1); }));
}

// A bitmap is not cleared when it is made, so the render must write every byte of it, in grey as in colour and for an
// area that does not begin at the picture's corner.
TEST(Render, WritesEveryByteOfItsBitmap) {
  zv_host host;
  const auto negative = MakeWedge();
  const dng_point size = negative->LevelBounds(0).Size();
  const dng_rect area(size.v / 4, size.h / 3, size.v, size.h - 5);
  for (const ColorSpaceCode space : {ColorSpaceCode::kSRGB, ColorSpaceCode::kGrayGamma22}) {
    zv_params params = SettingsFor(*negative, {{kContrast2012, 30}});
    params.fView.fOutputSpaceCode = space;
    const auto render = [&](uint8_t before) {
      KvoBitmap bitmap(area.Size());
      std::ranges::fill(bitmap.fPixels, before);
      const auto sink = MakeBitmapSink(bitmap, area.TL(), RenderedPlanes(*negative, params));
      zv_render renderer(*negative, *sink);
      renderer.BuildRenderPipe(host, params, {size, size, area});
      renderer.Run(host, area);
      return bitmap.fPixels;
    };
    EXPECT_EQ(render(0), render(0xFF)) << int(space);
  }
}

TEST(Render, FailsCleanly) {
  const auto negative = MakeWedge();
  zv_host host;
  zv_stage_put_image sink;
  zv_render render(*negative, sink);
  const zv_params params = SettingsFor(*negative);
  EXPECT_RAISES(kErrorProgram, render.BuildRenderPipe(host, params, {{0, 10}, {10, 10}}));
  EXPECT_RAISES(kErrorProgram, render.BuildRenderPipe(host, params, {{10, 10}, {10, 10}, {}, 5}));
  EXPECT_RAISES(kErrorProgram, render.Run(host, {0, 0, 10, 10}));
}

TEST(Render, SurvivesPicturesWithoutARange) {
  for (const float level : {0.0f, 1.0f, 1e6f, std::nanf("")}) {
    const auto flat = [&](int32_t, int32_t) { return std::array{level, level, level}; };
    const auto negative = MakeTestNegative({1, 1}, flat, {.fSceneReferred = true, .fPixelType = PixelType::kFloat});
    for (const int32_t amount : {-100, 0, 100}) {
      const zv_params params = SettingsFor(
          *negative,
          {{kExposure2012, 10 * amount}, {kWhites2012, amount}, {kBlacks2012, amount}, {kContrast2012, amount}});
      const float result = Render(*negative, params)(0, 0, 1);
      if (amount >= 0) {
        EXPECT_NEAR(result, level >= 1 ? 1 : 0, 0.001) << level << ", " << amount;
      }
    }
  }
}

}  // namespace
}  // namespace test
