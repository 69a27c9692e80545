/*
 * Checks local tone mapping from the sliders down to the pipe stages. Whole renders of a dark and
 * a bright half show that one end moves without a halo and keeps its texture. Further cases look
 * at the tone mask itself: its range, its limit, its reuse across render sizes, levels and
 * threads, and its enlargement inside a pipe against a separate reference pipe. Masks are asked
 * for only after PrepareForRender has run on the negative. Many comparisons are exact, because a
 * different path to the same mask must not alter a single sample.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <thread>
#include <vector>

#include "foundation/host/engine_host.h"
#include "foundation/scratch/scratch.h"
#include "negative/engine_negative.h"
#include "render/context/level_geometry.h"
#include "render/operations/statistics.h"
#include "render/pipe/pipe.h"
#include "render/pipe/stage_into.h"
#include "render/pyramid/box_pyramid.h"
#include "render/stages/range.h"
#include "stages/tone/local/laplacian_filter.h"
#include "stages/tone/local/mask_upsampling.h"
#include "stages/tone/local/tone_mask.h"
#include "support/renders.h"
#include "support/stages.h"

namespace {

using enum Setting;
using test::Pixels;

// Rows come first: the picture is 192 high and 384 wide, and kEdge is the column where the bright
// half starts.
constexpr dng_point kSize(192, 384);
constexpr int32_t kEdge = 192;

/// A dark half and a bright one, five stops apart, both with a chequered texture of 4-pixel cells.
std::unique_ptr<zv_negative> DarkAndBright() {
  return test::MakeTestNegative(kSize, [](int32_t row, int32_t col) {
    // Without the slope, the statistics would take the bright half for clipped.
    const float slope = 1 + static_cast<float>(row * kSize.h + col) * 1e-6f;
    // The cells differ by log2(1.1 / 0.9), about 0.29 stops, which is the texture measured further
    // down. The slope adds at most 7.4 percent by the last pixel, little beside the five stops
    // between the halves.
    const float level = (col < kEdge ? 0.02f : 0.64f) * slope * ((row / 4 + col / 4) % 2 ? 1.1f : 0.9f);
    return std::array{level, level, level};
  });
}

Pixels RenderLinear(const zv_negative& negative, test::SettingValues values,
                    zv_process_version version = zv_process_version::k2017) {
  zv_params params = test::SettingsFor(negative, values);
  params.fAdjust.fProcessVersion = version;
  // Linear output makes the base-2 logarithm of a quotient a difference in stops.
  params.fOutputSpace.SetBuiltIn(ColorSpaceCode::kProPhotoLinear);
  return test::Render(negative, params);
}

/// In stops: the mean of two cells of a column, and their difference.
double Level(const Pixels& pixels, int32_t col) { return std::log2(pixels(97, col, 1) * pixels(101, col, 1)) / 2; }
// Rows 97 and 101 fall into cells 24 and 25, one dark and one light. Their mean logarithm
// therefore cancels the texture, and their difference is the texture alone.
double Texture(const Pixels& pixels, int32_t col) {
  return std::abs(std::log2(pixels(97, col, 1) / pixels(101, col, 1)));
}

TEST(ToneMap, MovesOneEndAndKeepsItsTextureWithoutAHalo) {
  struct Case {
    Setting slider;
    int32_t value, farCol, nearCol, otherCol;
    double direction;
  };
  const auto negative = DarkAndBright();
  // One baseline in the default version serves both process versions, since the sliders are
  // neutral in it.
  const Pixels plain = RenderLinear(*negative, {});
  for (const auto version : {zv_process_version::k2017, zv_process_version{0x06060000}}) {
    // The far column lies deep in the half that should move, the near one about ten columns from
    // the edge in the same half, and the other one deep in the opposite half.
    for (const Case c :
         {Case{kShadows2012, 60, 41, kEdge - 11, 341, 1}, Case{kShadows2012, -60, 41, kEdge - 11, 341, -1},
          Case{kHighlights2012, -60, 341, kEdge + 9, 41, -1}}) {
      SCOPED_TRACE(testing::Message() << SettingName(c.slider) << " " << c.value << " " << std::hex
                                      << uint32_t(version));
      const Pixels mapped = RenderLinear(*negative, {{c.slider, c.value}}, version);
      // Multiplying by the direction makes a move the right way positive, so the same limits serve
      // for lifting and for darkening.
      const auto moved = [&](int32_t col) { return (Level(mapped, col) - Level(plain, col)) * c.direction; };
      EXPECT_GT(moved(c.farCol), 0.4);
      EXPECT_LT(std::abs(moved(c.otherCol)), moved(c.farCol) / 4);
      // A halo would show as a different shift close to the edge than far from it.
      EXPECT_NEAR(moved(c.nearCol), moved(c.farCol), moved(c.farCol) / 5);
      // Compressing the range must not flatten the cells along with it: at least 0.7 of their
      // contrast has to survive.
      EXPECT_GT(Texture(mapped, c.farCol), 0.7 * Texture(plain, c.farCol));
    }
  }
}

TEST(ToneMap, ClarityStrengthensTexture) {
  const auto negative = test::MakeTestNegative(kSize, [](int32_t row, int32_t col) {
    // The level climbs by one stop every 80 columns, 4.8 stops over the width, and the stripes run
    // along the rows. Column 200 thus has smooth surroundings apart from the texture that clarity
    // should strengthen.
    const float level = 0.02f * std::exp2(col / 80.0f) * (row / 4 % 2 ? 1.1f : 0.9f);
    return std::array{level, level, level};
  });
  for (const auto version : {zv_process_version::k2017, zv_process_version{0x06060000}}) {
    EXPECT_GT(Texture(RenderLinear(*negative, {{kClarity2012, 100}}, version), 200),
              1.3 * Texture(RenderLinear(*negative, {}), 200));
  }
}

TEST(ToneMap, TheEdgeThresholdFollowsTheRangeAndTheStrength) {
  const auto ratio = [](double range, int32_t strength) {
    // The range ends at 0 and starts at -range, so its width is the number passed in. The
    // threshold is in stops, and exp2 turns it into a quotient of brightness.
    return std::exp2(ToneMaskEdgeThreshold({.fRangeP0_01 = -range, .fRangeP99_99 = 0}, strength, 0));
  };
  EXPECT_NEAR(ratio(1, 0), 1.4, 1e-9);
  EXPECT_NEAR(ratio(8, 0), 2.5, 1e-9);
  EXPECT_NEAR(ratio(20, -3), 2, 1e-9);
  // Strength 1 lies halfway in stops between 2.5 and 1.4, which is their geometric mean, about
  // 1.87. Greater strength stops at 1.4, as the next line shows.
  EXPECT_NEAR(ratio(8, 1), std::sqrt(2.5 * 1.4), 1e-9);
  EXPECT_NEAR(ratio(8, 7), 1.4, 1e-9);
}

TEST(ToneMap, TheNeutralLaplacianFilterReturnsItsSource) {
  zv_host host;
  // The single pixel covers the case in which there is nothing left to halve.
  for (const dng_rect bounds : {dng_rect(0, 0, 70, 90), dng_rect(0, 0, 1, 1)}) {
    const std::shared_ptr<dng_image> image =
        test::ImageOf(bounds, 1, PixelType::kFloat,
                      [](int32_t row, int32_t col, uint32_t) { return -1 - 6 * test::Noise(row, col, 0); });
    // Copied before the filter runs, so that the check below can notice any write to the source.
    const Pixels source(*image);
    const zv_filtered_image result = BuildLaplacianWithLevelStats(
        host, image, 0x1p-12, [](const zv_image_stats&) { return zv_laplacian_filter_params(); });
    EXPECT_LT(test::MaxDifference(Pixels(*result.fImage), source), 1e-4);
    EXPECT_EQ(Pixels(*image), source) << "the filter only reads its source";
    EXPECT_NEAR(result.fFilteredStats.fKey, result.fSourceStats.fKey, 0.02);
  }
}

TEST(ToneMap, TheMaskFiguresHoldTheRangeOfTheMaskItself) {
  zv_host host;
  const auto negative = DarkAndBright();
  for (const int32_t shadows : {60, -60}) {
    zv_params params = test::SettingsFor(*negative, {{kShadows2012, shadows}, {kHighlights2012, -40}});
    negative->PrepareForRender(host, params);
    // Starts at level 2 and falls back to a finer one if the negative does not have it. Level 0
    // ends the search.
    uint32_t level = 2;
    while (level > 0 && !negative->HasLevel(level)) --level;
    const zv_tone_mask mask = GetWarpedToneMask(host, *negative, params, zv_level_geometry(*negative, level));
    const zv_sample_range range = GetMinMax32(host, *mask.fImage).front();
    EXPECT_LT(mask.fMin, mask.fMax);
    // The figures are compared exactly, since they have to bound the samples that the mask really
    // holds.
    EXPECT_EQ(mask.fMin, range.fMin);
    EXPECT_EQ(mask.fMax, range.fMax);
  }
}

TEST(ToneMap, TheMaskLiftsByNoMoreThanFourStops) {
  zv_host host;
  // Dark and bright halves some twelve stops apart, which the squeeze would lift by half of that.
  const auto negative = test::MakeTestNegative(kSize, [](int32_t row, int32_t col) {
    const float slope = 1 + static_cast<float>(row * kSize.h + col) * 1e-6f;
    const float level = (col < kEdge ? 0.0002f : 0.8f) * slope * ((row / 4 + col / 4) % 2 ? 1.1f : 0.9f);
    return std::array{level, level, level};
  });
  zv_params params = test::SettingsFor(*negative, {{kShadows2012, 60}});
  negative->PrepareForRender(host, params);
  const zv_tone_mask mask = GetWarpedToneMask(host, *negative, params, zv_level_geometry(*negative, 0));
  // Half of twelve stops is six, so the limit of four has to take effect. Both the recorded figure
  // and the brightest sample must sit right on it.
  EXPECT_EQ(mask.fMax, 4);
  EXPECT_EQ(GetMinMax32(host, *mask.fImage).front().fMax, 4);
}

TEST(ToneMap, EveryRenderSizeReadsOneMaskMadeWithTheUsersNoiseReduction) {
  zv_host host;
  const auto negative = test::MakeTestNegative({384, 768}, [](int32_t row, int32_t col) {
    // The noise gives the smoothing slider something to remove. On a smooth picture the masks with
    // and without it could hardly differ.
    const auto level = static_cast<float>((col < 384 ? 0.02 : 0.64) * (1 + 0.6 * (test::Noise(row, col, 0) - 0.5)));
    return std::array{level, level, level};
  });
  const auto maskFor = [&](int32_t smoothing, uint32_t longSide) {
    zv_params params = test::SettingsFor(*negative, {{kShadows2012, 60}, {kLuminanceSmoothing, smoothing}});
    negative->PrepareForRender(host, params);
    zv_params scaled;
    // A long side below the full 768 must choose a reduced level, which makes sure that the 192
    // case really goes through scaled settings.
    const uint32_t level = negative->ScaledRenderSettings(params, longSide, 1, true, scaled);
    EXPECT_EQ(level > 0, longSide < 768) << longSide;
    // The mask is read at level 2 whatever the render size, so that the results have equal bounds
    // and can be compared sample by sample.
    return Pixels(*GetWarpedToneMask(host, *negative, scaled, zv_level_geometry(*negative, 2)).fImage);
  };
  const Pixels saved = maskFor(80, 768);
  EXPECT_EQ(maskFor(80, 192), saved) << "the screen's mask";
  // Shows that the smoothing does reach the mask; otherwise the equality above would prove
  // nothing.
  EXPECT_GT(test::MaxDifference(maskFor(0, 192), saved), 0.01) << "without noise reduction";
}

TEST(ToneMap, ThreadsReadTheMaskAtACoarserLevelAsTheFinerOneHalved) {
  zv_host host;
  const auto negative = test::MakeTestNegative({384, 768}, [](int32_t row, int32_t col) {
    const float level = (col < 384 ? 0.02f : 0.64f) * ((row / 4 + col / 4) % 2 ? 1.1f : 0.9f);
    return std::array{level, level, level};
  });
  zv_params params = test::SettingsFor(*negative, {{kShadows2012, 60}});
  negative->PrepareForRender(host, params);
  ASSERT_TRUE(negative->HasLevel(3));
  const auto maskAt = [&](uint32_t level) {
    // Each call has a host of its own, so the threads share the negative but not the host.
    zv_host own;
    return GetWarpedToneMask(own, *negative, params, zv_level_geometry(*negative, level)).fImage;
  };
  // The vector has its full size before a thread starts, so the references stay valid and each
  // thread writes an element of its own.
  std::vector<std::shared_ptr<const dng_image>> coarser(4);
  std::vector<std::thread> threads;
  for (auto& image : coarser) threads.emplace_back([&] { image = maskAt(3); });
  for (auto& thread : threads) thread.join();

  // Asked for only after the threads are done, so that they request the coarser level before this
  // function has requested the finer one.
  const auto finer = maskAt(2);
  const auto halved = MakeImage(host, negative->GetLevelBounds(3), 1, PixelType::kFloat);
  // The expected mask is made by halving level 2 in both directions, and the one from each thread
  // has to equal it exactly.
  BuildPyramidLevel(host, *finer, *halved, {2, 2}, halved->Bounds());
  for (const auto& image : coarser) EXPECT_EQ(Pixels(*image), Pixels(*halved));
}

/// Puts out the mask that an earlier stage kept for the tile, or the levels that it kept.
class zv_stage_read_tile_mask final : public zv_pipe_stage {
 public:
  explicit zv_stage_read_tile_mask(const zv_tile_tone_mask& mask, bool levels = false)
      : zv_pipe_stage({.fPlanes = 1, .fSupports32 = true}), fMask(mask), fLevels(levels) {}

  // Overwrites plane 0 with the mask or the levels, so the pipe's output can be compared like a
  // picture. An empty view means that nothing was kept for the tile, and fails loudly.
  void Process32InPlace(zv_pipe_worker& worker, zv_pipe_buffer_32& buffer, const dng_rect& area) override {
    const PlaneView<const float> mask = fLevels ? fMask.Levels(worker, area) : fMask.Mask(worker, area);
    Require(static_cast<bool>(mask), "No levels were kept");
    const PlaneView<float> out = buffer.Samples(area)[0];
    for (uint32_t row = 0; row < area.H(); ++row) std::copy_n(mask.Row(row), area.W(), out.Row(row));
  }

 private:
  // Refers to the mask held by the stage before it, so both stages must live in the same pipe.
  const zv_tile_tone_mask& fMask;
  bool fLevels;
};

/// Halves every sample, in place or into another buffer.
class zv_stage_halve final : public zv_pipe_stage, public zv_stage_into {
 public:
  zv_stage_halve() : zv_pipe_stage({.fPlanes = 3, .fSupports32 = true}) {}

  // Passing one buffer as source and target works because each sample depends only on itself.
  void Process32InPlace(zv_pipe_worker& worker, zv_pipe_buffer_32& buffer, const dng_rect& area) override {
    Process32Into(worker, buffer, buffer, area);
  }

  void Process32Into(zv_pipe_worker&, zv_pipe_buffer_32& src, zv_pipe_buffer_32& dst, const dng_rect& area) override {
    for (uint32_t plane = 0; plane < fPlanes; ++plane) {
      ForEachPixel(
          SizeOf(area), [](float& to, float from) { to = from * 0.5f; }, dst.Samples(area)[plane],
          src.Samples(area)[plane]);
    }
  }
};

// How the guide is made from the pipe's samples: as they stand, by a scaling stage taken from
// another pipe, or by the halving stage above, which can write to a separate buffer. Both
// conversions multiply by 0.5, so one reference serves for either.
enum class Conversion { kNone, kInPlace, kIntoItsOwn };

// The stage that enlarges the mask in a render's own pipe gives, for any tiling, the very mask of a pipe of its own:
// guided by the same picture, converted as that pipe would, and with the edges repeated beyond the picture.
TEST(ToneMap, AMaskEnlargedFromThePipesOwnSamplesIsThatOfAPipeOfItsOwn) {
  // Neither 50 nor 70 divides by 4, so the last mask cells reach beyond the picture. The padding
  // asks for samples outside it on all sides.
  const dng_rect bounds(0, 0, 50, 70), around = bounds.Padded(6, 9);
  const auto picture = test::ImageOf(bounds, 3, PixelType::kFloat, [](int32_t row, int32_t col, uint32_t plane) {
    return test::SmoothScene(row, col, plane) * (col < 35 ? 0.1 : 0.9);
  });
  for (const int32_t scale : {2, 4}) {
    // Rounded up, so that the mask covers the whole picture: at scale 4 it has 13 rows and 18
    // columns.
    const std::shared_ptr<const dng_image> mask = test::ImageOf(
        dng_rect(0, 0, (bounds.b + scale - 1) / scale, (bounds.r + scale - 1) / scale), 1, PixelType::kFloat,
        [](int32_t row, int32_t col, uint32_t) { return 4 * test::Noise(row, col, 0) - 2; });
    for (const Conversion converts : {Conversion::kNone, Conversion::kInPlace, Conversion::kIntoItsOwn}) {
      SCOPED_TRACE(testing::Message() << "scale " << scale << ", conversion " << static_cast<int>(converts));
      // The reference pipe converts the picture first and then enlarges the mask with the
      // converted samples as guide.
      const Pixels apart = test::RunStages(*picture, [&](zv_pipe& pipe) {
        if (converts != Conversion::kNone) AppendStage_ScaleReal32(pipe, 3, 0.5f);
        AppendStage_UpsampleToneMap(pipe, mask, scale, {}, 0.01);
      });
      // Makes a new stage at each call, because the pipe that receives it takes ownership.
      const auto conversion = [&]() -> std::unique_ptr<zv_pipe_stage> {
        if (converts == Conversion::kIntoItsOwn) return std::make_unique<zv_stage_halve>();
        if (converts == Conversion::kNone) return nullptr;
        zv_pipe made("Conversion");
        AppendStage_ScaleReal32(made, 3, 0.5f);
        return made.TakeLastStage();
      };
      const test::Appender within = [&](zv_pipe& pipe) {
        pipe.Append<zv_stage_read_tile_mask>(
            AppendStage_TileToneMask(pipe, mask, scale, {}, 0.01, bounds, conversion()));
      };
      const test::Appender passing = [&](zv_pipe& pipe) {
        AppendStage_TileToneMask(pipe, mask, scale, {}, 0.01, bounds, conversion());
      };
      // The conversion is for the guide alone; the samples that go on to later stages must not be
      // halved.
      EXPECT_EQ(test::RunStages(*picture, passing), Pixels(*picture)) << "the picture passes on unchanged";
      const Pixels together = test::RunStages(*picture, within, {.area = around});
      EXPECT_EQ(test::MaxDifference(together,
                                    [&](int32_t row, int32_t col, uint32_t) {
                                      // Row -6 reads row 0 and row 55 reads row 49: beyond the
                                      // picture the nearest edge sample is repeated.
                                      return apart(std::clamp(row, bounds.t, bounds.b - 1),
                                                   std::clamp(col, bounds.l, bounds.r - 1));
                                    }),
                0);
      EXPECT_TRUE(test::SameForAnyTiling(*picture, within, {.area = around}));

      // Kept for the stage after it, the guides are the levels of the pixels that pass on, and the mask stays.
      const auto keeping = [&](bool levels) -> test::Appender {
        // The flag is captured by value because the returned function outlives this call. The
        // other captures refer to variables of the enclosing loop, which are still alive when it
        // runs.
        return [&, levels](zv_pipe& pipe) {
          zv_tile_tone_mask& tileMask = AppendStage_TileToneMask(pipe, mask, scale, {}, 0.01, bounds, conversion());
          // Levels can be kept only if the guide is not converted, since a converted guide no
          // longer has the levels of the pixels that pass on.
          EXPECT_EQ(tileMask.KeepLevels(0.01f), converts == Conversion::kNone);
          EXPECT_FALSE(tileMask.KeepLevels(0.02f)) << "another floor";
          // Asks for the first floor again after the refusal, and the levels read later must be
          // those of 0.01.
          tileMask.KeepLevels(0.01f);
          pipe.Append<zv_stage_read_tile_mask>(tileMask, levels);
        };
      };
      EXPECT_EQ(test::RunStages(*picture, keeping(false), {.area = around}), together);
      // With a conversion no levels are kept, so there is nothing more to read.
      if (converts != Conversion::kNone) continue;
      const Pixels source(*picture);
      EXPECT_LT(test::MaxDifference(test::RunStages(*picture, keeping(true)),
                                    [&](int32_t row, int32_t col, uint32_t) {
                                      const double luminance = 0.3 * source(row, col, 0) + 0.59 * source(row, col, 1) +
                                                               0.11 * source(row, col, 2);
                                      // The floor keeps the logarithm finite at black.
                                      return std::log2(luminance + 0.01);
                                    }),
                1e-5);
    }
  }
}

// A save reads the mask once, and its pipe enlarges it from its own samples, which go on to a white balance of the
// picture's own in a raw one. The guide reduces noise as the render does, so neither does.
TEST(ToneMap, ARenderThatReadsTheMaskOnceGivesThePixelsOfOneThatKeepsIt) {
  for (const bool raw : {false, true}) {
    SCOPED_TRACE(raw ? "raw" : "finished");
    const auto negative = test::MakeTestNegative(kSize,
                                                 [](int32_t row, int32_t col) {
                                                   const float level = (col < kEdge ? 0.03f : 0.7f) *
                                                                       ((row / 3 + col / 5) % 2 ? 1.1f : 0.9f);
                                                   return std::array{level, level * 0.8f, level * 1.2f};
                                                 },
                                                 {.fSceneReferred = raw});
    zv_params params = test::SettingsFor(
        *negative, {{kShadows2012, 70}, {kHighlights2012, -60}, {kColorNoiseReduction, 0}, {kLuminanceSmoothing, 0}});
    if (raw) params.fAdjust.SetCustomWhiteBalance({0.31, 0.33});
    const Pixels kept = test::Render(*negative, params);
    // The flag is the only change between the two renders, so any difference in the pixels comes
    // from how the mask is read.
    params.fView.fReadsOnce = true;
    EXPECT_TRUE(kept == test::Render(*negative, params));
  }
}

// At the mask's own level and the coarser ones, a render reads the mask where it lies, and maps what crosses from one
// of its tiles into the next a piece at a time: in tiles that small, every piece of the picture crosses several.
TEST(ToneMap, ALevelThatKeepsTheMaskGivesThePixelsOfOneTileOfItInManyTiles) {
  const auto render = [](uint32_t tileBytes, uint32_t level) {
    zv_scratch::SetSettings({.tileBytes = tileBytes});
    // The negative is made anew for each render, after the tile size is set, so that no mask laid
    // out in the other tile size can be used again.
    const auto negative = test::MakeTestNegative({384, 768}, [](int32_t row, int32_t col) {
      const float level = (col < 384 ? 0.02f : 0.64f) * ((row / 4 + col / 3) % 2 ? 1.1f : 0.9f);
      return std::array{level, level * 0.9f, level};
    });
    zv_params params = test::SettingsFor(*negative, {{kShadows2012, 70}, {kHighlights2012, -60}, {kClarity2012, 40}});
    zv_host host;
    negative->PrepareForRender(host, params);
    // Rendered to 32-bit samples, so that small differences are not hidden by rounding to a
    // coarser type.
    const Pixels pixels =
        test::Render(*negative, params,
                     {.size = negative->LevelBounds(level).Size(), .level = level, .bufferType = BufferType::k32});
    zv_scratch::SetSettings({});
    return pixels;
  };
  constexpr uint32_t kSmallTile = 256;
  for (const uint32_t level : {2U, 3U}) {
    EXPECT_TRUE(render(zv_scratch_settings().tileBytes, level) == render(kSmallTile, level)) << "level " << level;
  }
}

}  // namespace
