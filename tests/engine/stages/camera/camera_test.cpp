/*
 * Tests the colour steps between a camera's raw values and a rendered picture: conversion to
 * linear RGB or grey, highlight headroom, white balance, hue and saturation maps, and RGB tables.
 * Most cases append a stage to a pipe, run it on a colour or a small image, and compare the result
 * with values worked out from the input. MakeCamera supplies a negative where a colour matrix is
 * enough, and zv_stage_run_into swaps a stage's in-place call for one with a separate output.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <functional>

#include "foundation/color/color_space.h"
#include "foundation/host/engine_host.h"
#include "negative/profiles/camera_profile.h"
#include "render/pipe/image_stages.h"
#include "render/pipe/pipe.h"
#include "render/pipe/stage_into.h"
#include "stages/camera/camera_to_rgb.h"
#include "stages/camera/conversions.h"
#include "stages/camera/white_balance.h"
#include "stages/color/color_tables.h"
#include "stages/statistics/image_stats.h"
#include "stages/tone/exposure_params.h"
#include "stages/tone/scene_pipe.h"
#include "support/raises.h"
#include "support/renders.h"
#include "support/stages.h"
#include "support/test_negative.h"

namespace test {
namespace {

using testing::FloatNear;
using testing::Pointwise;

// The matrix's row count sets the number of channels, so a 3 by 3 matrix gives a three-colour
// camera and a 4 by 3 matrix a four-colour one.
std::unique_ptr<zv_negative> MakeCamera(const dng_matrix& xyzToCamera) {
  zv_host host;
  auto negative = zv_negative::Make(host);
  negative->SetColorChannels(xyzToCamera.Rows());
  negative->SetDefaultCropSize(1, 1);
  negative->SetStage3Image(host.Make_dng_image({0, 0, 1, 1}, xyzToCamera.Rows(), PixelType::kUint16));
  auto profile = std::make_unique<dng_camera_profile>();
  profile->SetName("Embedded");
  profile->SetColorMatrix1(xyzToCamera);
  negative->AddProfile(std::move(profile));
  return negative;
}

TEST(CameraToRGB, UndoesWhatTheCameraDidToAColour) {
  const dng_matrix_3by3 three(0.67, -0.06, -0.10, -0.43, 1.21, 0.25, -0.09, 0.22, 0.57);
  const dng_matrix_4by3 four(0.67, -0.06, -0.10, -0.43, 1.21, 0.25, -0.09, 0.22, 0.57, -0.5, 0.9, 0.45);
  const dng_vector_3 color(0.3, 0.2, 0.1);
  zv_host host;
  for (const dng_matrix& matrix : std::initializer_list<dng_matrix>{three, four}) {
    const auto negative = MakeCamera(matrix);
    // Linear ProPhoto RGB goes to the profile connection space and from there through the
    // profile's matrix to camera values. The matrix is read back from the profile, so `raw` agrees
    // with the form in which the profile holds it.
    const dng_matrix fromRGB = negative->ProfileByIndex(0).ColorMatrix1() * dng_space_ProPhoto::Get().MatrixToPCS();
    const dng_vector raw = fromRGB * color;
    zv_adjust_params adjust(DefaultsMode::kRendered);
    // D50 is the white of the connection space, so no adaptation is needed and the conversion must
    // return the colour that `raw` was made from.
    adjust.SetCustomWhiteBalance(D50_xy());
    const std::vector<float> expected(color.begin(), color.end());

    for (const BufferType type : {BufferType::k16, BufferType::k32}) {
      zv_exposure_params exposure(adjust, false);
      const auto append = [&](zv_pipe& pipe) { AppendStage_CameraToRGB(host, pipe, *negative, adjust, exposure); };
      EXPECT_THAT(RunOnColor({raw.begin(), raw.end()}, append, type), Pointwise(FloatNear(0.001), expected));
    }
    const dng_vector local = RawLinearToRIMM(host, *negative, adjust, raw, CameraStage::kLocal);
    EXPECT_THAT(std::vector<float>(local.begin(), local.end()), Pointwise(FloatNear(0.001), expected));

    const auto toGrey = [&](zv_pipe& pipe) { AppendStage_CameraToGray(host, pipe, *negative); };
    const dng_vector neutral = fromRGB * dng_vector_3(0.2, 0.2, 0.2);
    EXPECT_THAT(RunOnColor({neutral.begin(), neutral.end()}, toGrey), testing::ElementsAre(FloatNear(0.2, 0.001)));
  }
}

// Kept from one render to the next, the headroom must still follow every setting that decides it.
/// Runs a stage into a buffer of its own, as the tone mask's guide does, and counts the samples of its input that it
/// changed.
class zv_stage_run_into final : public zv_pipe_stage {
 public:
  // The base copies the stage's traits before the pointer moves into fStage, and fInto is read
  // from fStage afterwards. Members are initialised in the order of their declaration, so fStage
  // has to stay declared before fInto.
  explicit zv_stage_run_into(std::unique_ptr<zv_pipe_stage> stage)
      : zv_pipe_stage(static_cast<const zv_stage_traits&>(*stage)),
        fStage(std::move(stage)),
        fInto(dynamic_cast<zv_stage_into*>(fStage.get())) {}

  // False when the wrapped stage has no zv_stage_into interface. Process32InPlace uses fInto
  // unchecked, so ask this before running the pipe.
  bool CanRun() const { return fInto != nullptr; }
  uint32_t Changed() const { return fChanged; }

  void Prepare(const zv_stage_setup& setup) override { fStage->Prepare(setup); }

  void Process32InPlace(zv_pipe_worker& worker, zv_pipe_buffer_32& buffer, const dng_rect& area) override {
    // `after` takes the output, while `before` keeps a copy of the input, because the stage is
    // handed the real buffer and could write to it.
    zv_pipe_buffer_32 before = worker.Scratch32(area, fPlanes), after = worker.Scratch32(area, fPlanes);
    before.CopyArea(buffer, area, 0, fPlanes);
    fInto->Process32Into(worker, buffer, after, area);
    // Counted locally, so a call touches the shared atomic once. The comparison is exact, and a
    // NaN counts as changed because it differs from itself.
    uint32_t changed = 0;
    for (uint32_t plane = 0; plane < fPlanes; ++plane) {
      ForEachPixel(
          SizeOf(area), [&](float now, float was) { changed += now != was; }, buffer.Samples(area)[plane],
          before.Samples(area)[plane]);
    }
    fChanged += changed;
    buffer.CopyArea(after, area, 0, fPlanes);
  }

 private:
  std::unique_ptr<zv_pipe_stage> fStage;
  // Another view of the object that fStage owns.
  zv_stage_into* fInto;
  std::atomic<uint32_t> fChanged = 0;
};

// Beside the pipe, the conversion of a picture whose white is not the camera's gives what it gives in place, into a
// buffer of its own, and leaves its input alone.
TEST(CameraToRGB, ConvertsIntoAnotherBufferAsInPlace) {
  const auto negative =
      MakeTestNegative({37, 70},
                       [](int32_t row, int32_t col) {
                         const float level = 0.05f + 0.9f * static_cast<float>(col) / 70;
                         return std::array{level, level * (0.7f + 0.01f * static_cast<float>(row)), level * 0.4f};
                       },
                       {.fSceneReferred = true});
  zv_params params = SettingsFor(*negative, {{Setting::kColorNoiseReduction, 0}, {Setting::kLuminanceSmoothing, 0}});
  params.fAdjust.SetCustomWhiteBalance({0.31, 0.33});
  zv_host host;
  // Appends the output stage to the pipe that it is given, so a pipe is good for one call.
  const auto run = [&](zv_pipe& pipe) {
    const dng_rect bounds = negative->GetLevelBounds(0);
    auto image = host.Make_dng_image(bounds, 3, PixelType::kFloat);
    AppendStage_PutImage(pipe, *image);
    pipe.PrepareAndRun(host, bounds, BufferType::k32);
    return Pixels(*image);
  };
  const zv_scene_pipe inPlace(host, *negative, params, 0);
  const zv_scene_pipe beside(host, *negative, params, 0);
  // The scene pipe's last stage is taken out, wrapped and put back in the same place. The pipe
  // owns the wrapper; the reference serves to read its count after the run.
  auto& into = beside.fPipe->Append<zv_stage_run_into>(beside.fPipe->TakeLastStage());
  ASSERT_TRUE(into.CanRun());
  EXPECT_EQ(run(*beside.fPipe), run(*inPlace.fPipe));
  EXPECT_EQ(into.Changed(), 0u);
}

TEST(CameraToRGB, HeadroomFollowsTheSettingsThatDecideIt) {
  const dng_matrix_3by3 matrix(0.67, -0.06, -0.10, -0.43, 1.21, 0.25, -0.09, 0.22, 0.57);
  const auto kept = MakeCamera(matrix);
  zv_color_image_stats stats;
  stats.fPlanes = 3;
  for (uint32_t i = 0; i < 3; ++i) stats.fStats[i].fRangeP99_99 = -0.5 - 0.25 * i;

  const auto customWhite = [](zv_adjust_params& adjust) { adjust.SetCustomWhiteBalance({0.31, 0.33}); };
  const auto calibration = [](zv_adjust_params& adjust) { adjust[Setting::kRedHue] = 40; };
  const auto legacyExposure = [](zv_adjust_params& adjust) {
    adjust.fProcessVersion = zv_process_version::k2003;
    adjust[Setting::kExposure] = -150;
  };
  // Differs from legacyExposure in the exposure alone, so the last round fails if a kept headroom
  // ignores that setting.
  const auto legacyBrighter = [](zv_adjust_params& adjust) {
    adjust.fProcessVersion = zv_process_version::k2003;
    adjust[Setting::kExposure] = -50;
  };
  zv_host host;
  // NaN is unequal to everything, so the first round passes EXPECT_NE without a special case.
  double previous = NAN;
  for (const auto& change : std::initializer_list<std::function<void(zv_adjust_params&)>>{
           [](zv_adjust_params&) {}, customWhite, calibration, legacyExposure, legacyBrighter}) {
    // Each change starts from new settings, so changes do not add up; only `kept` lasts from round
    // to round.
    zv_adjust_params adjust(DefaultsMode::kRendered);
    adjust.SetCustomWhiteBalance(D50_xy());
    change(adjust);
    const zv_highlight_headroom headroom = RawColorHeadroom(host, *kept, adjust, stats);
    const zv_highlight_headroom fresh = RawColorHeadroom(host, *MakeCamera(matrix), adjust, stats);
    EXPECT_EQ(headroom.fStops, fresh.fStops);
    EXPECT_EQ(headroom.fLuminanceOffset, fresh.fLuminanceOffset);
    // Otherwise a value kept from the settings before could pass for this one.
    EXPECT_NE(headroom.fStops, previous);
    previous = headroom.fStops;
  }
}

TEST(WhiteBalance3, BlendsHighlightsReversibly) {
  const dng_vector_3 neutral(0.5, 1, 0.7);
  const auto source = ImageOf({0, 0, 40, 40}, 3, PixelType::kFloat,
                              [](int32_t row, int32_t col, uint32_t plane) { return 0.55 * Noise(row, col, plane); });
  for (zv_white_balance_options options :
       {zv_white_balance_options{}, {.fUpward = true, .fBlackLevel = 0.05}, {.fUpward = true, .fBalanced = true}}) {
    const Pixels back = RunStages(*source, [&](zv_pipe& pipe) {
      AppendStage_WhiteBalance3(pipe, neutral, options);
      // `options` is the loop's own copy, so the flag makes the second stage undo the first
      // without reaching the next case.
      options.fRemove = true;
      AppendStage_WhiteBalance3(pipe, neutral, options);
    });
    EXPECT_LT(MaxDifference(back, Pixels(*source)), 1e-4);
  }

  const auto balance = [&](zv_pipe& pipe) { AppendStage_WhiteBalance3(pipe, neutral, {.fUpward = true}); };
  // A tenth of the neutral: 0.05 / 0.5, 0.1 / 1 and 0.07 / 0.7 are all 0.1.
  EXPECT_THAT(RunOnColor({0.05, 0.1, 0.07}, balance), testing::Each(FloatNear(0.1, 1e-6)));
  // Division alone would give 2, 1 and 1.43, a tint; the highlight blend has to bring all three to
  // 2.
  EXPECT_THAT(RunOnColor({1, 1, 1}, balance), testing::Each(FloatNear(2, 1e-5)));
  EXPECT_RAISES(kErrorProgram, RunOnColor({1, 1, 1}, [](zv_pipe& pipe) {
                  AppendStage_WhiteBalance3(pipe, dng_vector_3(1, 0, 1), {});
                }));
}

dng_hue_sat_map UniformMap(uint32_t values, dng_hue_sat_map::HSBModify delta) {
  dng_hue_sat_map map;
  map.SetDivisions(6, 2, values);
  for (uint32_t value = 0; value < values; ++value) {
    for (uint32_t hue = 0; hue < 6; ++hue) map.SetDelta(hue, 1, value, delta);
  }
  return map;
}

TEST(ColorTables, ShiftHuesAloneAndCombined) {
  const auto through = [](const dng_hue_sat_map& map, double amount) {
    const auto append = [&](zv_pipe& pipe) { AppendStage_HueSatMap(pipe, map, kTableEncodingLinear, 1, amount); };
    return RunOnColor({0.6, 0.2, 0.3}, append, BufferType::k16);
  };
  const auto near = [](std::vector<float> color) { return Pointwise(FloatNear(0.001), color); };
  // The colour's hue is 345 degrees. Adding 120 gives 105, which is (0.3, 0.6, 0.2) between the
  // same extremes, and half of 30 gives 360, a pure red. Combined, -45 and 165 make 120 again, and
  // the halved saturation lifts the minimum from 0.2 to 0.4.
  EXPECT_THAT(through(UniformMap(1, {120, 1, 1}), 1), near({0.3, 0.6, 0.2}));
  EXPECT_THAT(through(UniformMap(3, {30, 1, 1}), 0.5), near({0.6, 0.2, 0.2}));
  EXPECT_THAT(through(CombineLookMaps(UniformMap(1, {-45, 1, 1}), UniformMap(3, {165, 0.5, 1})), 1),
              near({0.45, 0.6, 0.4}));
}

TEST(ColorTables, ApplyCurvesAndCubesInTheirOwnSpace) {
  for (const uint32_t dimensions : {1, 3}) {
    // The negative of sRGB.
    dng_rgb_table_data data;
    data.fDimensions = dimensions;
    data.fDivisions = 2;
    for (uint32_t node = 0; node < (dimensions == 1 ? 2 : 8); ++node) {
      // In a cube, bits 4, 2 and 1 of the node index are the red, green and blue positions, so red
      // varies slowest; a curve uses one bit for all three. A set bit gives 0: cube node 5 becomes
      // (0, 65535, 0).
      const auto level = [&](uint32_t bit) -> uint16_t { return node & (dimensions == 1 ? 1 : bit) ? 0 : 65535; };
      data.fSamples.push_back({level(4), level(2), level(1), 0});
    }
    const auto negative = MakeTestNegative({1, 1}, [](int32_t, int32_t) { return std::array{0.3f, 0.2f, 0.1f}; });
    zv_params params = SettingsFor(*negative);
    const Pixels plain = Render(*negative, params);
    params.fAdjust.fRGBTable.Set(data);
    const auto inverted = [&](int32_t row, int32_t col, uint32_t plane) { return 1 - plain(row, col, plane); };
    EXPECT_LT(MaxDifference(Render(*negative, params), inverted), 0.002) << dimensions;
  }
}

}  // namespace
}  // namespace test
