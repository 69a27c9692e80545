/*
 * Runs single pipe stages and short chains of them on one colour or a generated image and compares
 * the result with values worked out by hand, with formulas or with Little CMS. A test wraps the
 * calls that append its stages in a lambda; RunOnColor and RunStages execute it, often in both
 * sample depths, while StagesAppendedBy only counts what it adds. Further tests cover the stores
 * of recently made tables and values under several threads, the bilateral blur and the numbering
 * of curve functions.
 */
#include "support/stages.h"

#include <gmock/gmock.h>
#include <lcms2.h>

#include <atomic>
#include <cmath>
#include <latch>
#include <thread>
#include <vector>

#include "foundation/color/color_space.h"
#include "foundation/color/gamma.h"
#include "foundation/host/engine_host.h"
#include "render/resample/gaussian_taps.h"
#include "render/stages/alpha_blend.h"
#include "render/stages/bilateral_blur.h"
#include "render/stages/color_space.h"
#include "render/stages/function_ids.h"
#include "render/stages/gray.h"
#include "render/stages/lab.h"
#include "render/stages/log2.h"
#include "render/stages/matrix.h"
#include "render/stages/nonlinear.h"
#include "render/stages/offset.h"
#include "render/stages/range.h"
#include "render/stages/reader_conversions.h"
#include "render/stages/recent.h"
#include "render/stages/repeat_edges.h"
#include "render/stages/solid_frame.h"
#include "render/stages/table.h"
#include "render/stages/warnings.h"
#include "render/stages/ycc.h"
#include "support/raises.h"

namespace {

using namespace test;
using enum BufferType;
using enum GammaState;

// One step of a 16-bit sample, the unit of the tolerances where rounding to 16 bits is expected.
constexpr double kLevel = 1.0 / 65535;

auto Near(std::vector<double> expected, double tolerance = 1e-5) {
  return testing::Pointwise(testing::FloatNear(static_cast<float>(tolerance)),
                            std::vector<float>(expected.begin(), expected.end()));
}

size_t StagesAppendedBy(const Appender& append) {
  zv_pipe pipe("Test");
  append(pipe);
  return pipe.StageCount();
}

struct Squaring : dng_1d_function {
  // Starts at 0.1 and not at 0, so that a clamped input can be told from a clamped output.
  double Evaluate(double x) const override { return 0.1 + 0.9 * x * x; }
};

TEST(MatrixStage, AgreesInBothDepthsAndAroundABlackLevel) {
  const dng_matrix_3by3 strong(3.5, -2, -0.5, 0, 1, 0, -1, 0, 0.5);
  const auto plain = [&](zv_pipe& pipe) { AppendStage_Matrix3by3(pipe, strong); };
  // The first row gives 1.4 - 0.6 - 0.1 = 0.7; the third gives -0.4 + 0.1 = -0.3, which is clipped
  // to 0 in float as well.
  EXPECT_THAT(RunOnColor({0.4, 0.3, 0.2}, plain, k16), Near({0.7, 0.3, 0}, 4 * kLevel));
  EXPECT_THAT(RunOnColor({0.4, 0.3, 0.2}, plain, k32), Near({0.7, 0.3, 0}));

  const auto raised = [&](zv_pipe& pipe) {
    AppendStage_Matrix3by3(pipe, strong, {.fBlackLevel = 0.25, .fKeepOverRange = true});
  };
  // The matrix acts on distances from the black level: (0.5, 0, 0) becomes (1.75, 0, -0.5), and
  // adding 0.25 gives the result. Values outside 0 to 1 survive although 16 bits are asked for.
  EXPECT_THAT(RunOnColor({0.75, 0.25, 0.25}, raised, k16), Near({2.0, 0.25, -0.25}));

  const auto huge = [](zv_pipe& pipe) { AppendStage_Matrix3by3(pipe, dng_matrix_3by3(500, 1, 1)); };
  // Rounded to 16 bits first, 0.001 would be off by nearly half a level, and the factor of 500
  // would make that about 0.004, far beyond the tolerance.
  EXPECT_THAT(RunOnColor({0.001, 0.3, 0.2}, huge, k16), Near({0.5, 0.3, 0.2}));
}

TEST(MatrixStage, GoesToLumaAndChromaAndBack) {
  // The first row sums to 1 and the others to 0, so a grey keeps its value as luma and has no
  // chroma, which is stored as 0.5.
  const dng_matrix_3by3 toYCC(0.25, 0.5, 0.25, -0.25, 0.5, -0.25, 0.5, 0, -0.5);
  for (const auto& [type, black] : {std::pair(k16, 0.0), {k32, 0.0}, {k32, 0.2}}) {
    const auto there = [&](zv_pipe& pipe) {
      AppendStage_Matrix3by3(pipe, toYCC, {MatrixOffsetMode::kToLumaChroma, black});
    };
    const auto andBack = [&](zv_pipe& pipe) {
      there(pipe);
      AppendStage_Matrix3by3(pipe, Invert(toYCC), {MatrixOffsetMode::kFromLumaChroma, black});
    };
    EXPECT_THAT(RunOnColor({0.6, 0.6, 0.6}, there, type), Near({0.6, 0.5, 0.5}, 2 * kLevel));
    EXPECT_THAT(RunOnColor({0.7, 0.3, 0.5}, andBack, type), Near({0.7, 0.3, 0.5}, 4 * kLevel));
  }
}

TEST(FrameStage, SurroundsAShiftedPictureOnAnyThreads) {
  const auto source = ImageOf({0, 0, 200, 200}, 2, PixelType::kUint16, Noise);
  const dng_rect inner(60, 45, 260, 245);
  for (const auto& [type, colour] : {std::pair(k16, 0.2), {k32, 0.2}, {k16, 1.2}}) {
    const ScopedPipeOptions smallTiles({.fBlockSize = {40, 50}});
    const auto append = [&](zv_pipe& pipe) {
      // The offset comes first because the frame is given in the shifted coordinates; the picture
      // of 200 by 200 then fills the inner area exactly.
      AppendStage_Offset(pipe, inner.TL(), 2);
      AppendStage_SolidFrame(pipe, inner, dng_vector::Of({colour, 1}));
    };
    const auto expected = [&](int row, int col, uint32_t plane) {
      return inner.Contains(dng_point(row, col)) ? Noise(row - 60, col - 45, plane) : plane ? 1 : colour;
    };
    EXPECT_LT(MaxDifference(RunStages(*source, append, {type, dng_rect(0, 0, 320, 320), 4}), expected), 1e-6);
  }
}

TEST(RepeatEdgesStage, HidesWhatTheStagesBeforeLeftBeyondTheBounds) {
  const auto source = ImageOf({0, 0, 200, 200}, 2, PixelType::kUint16, Noise);
  const dng_rect inner(60, 45, 260, 245);
  for (const BufferType type : {k16, k32}) {
    // Tiles of the corners and of the far side lie wholly outside the bounds.
    const ScopedPipeOptions smallTiles({.fBlockSize = {40, 50}});
    const auto append = [&](zv_pipe& pipe) {
      AppendStage_Offset(pipe, inner.TL(), 2);
      AppendStage_SolidFrame(pipe, inner, dng_vector::Of({0.5, 1}));
      AppendStage_RepeatEdges(pipe, inner, 2);
    };
    const auto expected = [&](int row, int col, uint32_t plane) {
      return Noise(std::clamp(row, inner.t, inner.b - 1) - 60, std::clamp(col, inner.l, inner.r - 1) - 45, plane);
    };
    EXPECT_LT(MaxDifference(RunStages(*source, append, {type, dng_rect(0, 0, 320, 360), 4}), expected), 1e-6);
  }
}

TEST(BlendStage, MixesTwoImagesByAThird) {
  const dng_rect pixel(0, 0, 1, 1);
  const auto a = ImageOf(pixel, 3, PixelType::kFloat, Flat({2, 1, 0}));
  const auto b = ImageOf(pixel, 2, PixelType::kUint16, Flat({0, 0.4}));
  const auto amount = ImageOf(pixel, 1, PixelType::kUint8, Flat({0.2}));
  // The amount is the share of the first image: 0.2 * 2 + 0.8 * 0 = 0.4 and 0.2 * 1 + 0.8 * 0.4 =
  // 0.52. Its one plane serves both planes of the result, which has as many as the second image.
  EXPECT_THAT(RunOnColor({0}, [&](zv_pipe& pipe) { AppendStage_AlphaBlendVar(pipe, *a, *b, *amount); }),
              Near({0.4, 0.52}));
}

TEST(TableStage, FollowsItsFunctionAndContinuesItOutOfRange) {
  const Squaring curve;
  const auto all = [&](zv_pipe& pipe) { AppendStage_1dFunction(pipe, curve, 4); };
  const auto over = [&](zv_pipe& pipe) { AppendStage_1dFunction(pipe, curve, 4, TableRange::kOverRange); };
  const auto one = [&](zv_pipe& pipe) { AppendStage_1dTablePlane(pipe, curve, 3, 1); };
  for (const BufferType type : {k16, k32}) {
    // The curve at 0.5 is 0.1 + 0.225. Inputs are held to the range from 0 to 1, and NaN counts as
    // 0.
    EXPECT_THAT(RunOnColor({0.5, 1e30, -1, NAN}, all, type), Near({0.325, 1, 0.1, 0.1}, 2 * kLevel));
    EXPECT_THAT(RunOnColor({0.5, 0.5, 0.5}, one, type), Near({0.5, 0.325, 0.5}, 2 * kLevel));
  }
  // Below 0 the curve is mirrored about its value there: 0.1 - (0.325 - 0.1) = -0.125. Above 1 the
  // input 1.5 stays 1.5, where the formula itself would give 2.125.
  EXPECT_THAT(RunOnColor({0.5, 1.5, -0.5, NAN}, over), Near({0.325, 1.5, -0.125, 0.1}));
  EXPECT_EQ(StagesAppendedBy([](zv_pipe& pipe) { AppendStage_InverseFunction(pipe, dng_1d_identity::Get(), 3); }), 0u);
}

TEST(RecentTables, SampleACurveOnceForEachKey) {
  struct Counting : dng_1d_function {
    explicit Counting(double power) : fPower(power) {}
    double Evaluate(double x) const override {
      ++fCalls;
      return std::pow(x, fPower);
    }
    double fPower;
    mutable std::atomic<int> fCalls = 0;  ///< A table is sampled on several threads.
  };
  const auto keyOf = [](double power) {
    dng_md5_printer printer;
    printer.ProcessValues(power);
    return printer.Result();
  };
  const auto samples = [](const dng_1d_table& table) {
    return std::vector<float>(table.Table(), table.Table() + table.Count() + 2);
  };

  const Counting square(2), cube(3);
  const auto first = RecentTable(keyOf(2), square);
  const int calls = square.fCalls.load();
  EXPECT_EQ(samples(*first), samples(dng_1d_table(Counting(2))));
  EXPECT_EQ(RecentTable(keyOf(2), square), first);
  EXPECT_EQ(square.fCalls, calls);

  const auto other = RecentTable(keyOf(3), cube);
  EXPECT_GT(cube.fCalls, 0);
  EXPECT_EQ(samples(*other), samples(dng_1d_table(Counting(3))));
}

// Renders that ask for a curve while another samples it, as the screen's two passes do, wait for that sampling.
TEST(RecentTablesThreads, SampleACurveAskedForOnManyThreadsAtOnceOnlyOnce) {
  struct Counting : dng_1d_function {
    double Evaluate(double x) const override {
      fCalls.fetch_add(1, std::memory_order_relaxed);
      return std::sqrt(x);
    }
    mutable std::atomic<int> fCalls = 0;
  };
  dng_md5_printer printer;
  // This key has to differ from those of the other table test, or a table kept from there could be
  // returned without sampling this curve.
  printer.ProcessValues(0.5);
  const dng_fingerprint key = printer.Result();

  const Counting alone;
  (void)dng_1d_table(alone);
  constexpr int kThreads = 8;
  const Counting curve;
  // Holds the threads until all eight have started, so that their requests overlap.
  std::latch start(kThreads);
  std::vector<std::shared_ptr<const dng_1d_table>> tables(kThreads);
  {
    // The threads join when this vector goes out of scope, so the counts and tables are read after
    // all of them are done. Each thread writes its own slot and needs no lock.
    std::vector<std::jthread> threads;
    for (int i = 0; i < kThreads; ++i) {
      threads.emplace_back([&, i] {
        start.arrive_and_wait();
        tables[i] = RecentTable(key, curve);
      });
    }
  }
  EXPECT_EQ(curve.fCalls.load(), alone.fCalls.load());
  for (const auto& table : tables) EXPECT_EQ(table, tables.front());
}

// The coarse pass of a move only looks for what the full pass makes: while it is being made, it finds nothing and does
// not wait.
TEST(RecentValuesThreads, FindGivesAValueOnlyOnceItIsMade) {
  const auto keyOf = [](int value) {
    dng_md5_printer printer;
    printer.ProcessValues(value);
    return printer.Result();
  };
  zv_recent_values<int, 2> recent;
  EXPECT_EQ(recent.Find(keyOf(1)), nullptr);

  std::atomic<bool> making = false, release = false;
  std::shared_ptr<const int> made;
  std::jthread maker([&] {
    made = recent.Get(keyOf(1), [&] {
      making = true;
      while (!release) std::this_thread::yield();
      return std::make_shared<const int>(7);
    });
  });
  while (!making) std::this_thread::yield();
  // Must return at once: if it waited for the value, the release below would never be reached.
  EXPECT_EQ(recent.Find(keyOf(1)), nullptr);
  release = true;
  maker.join();
  EXPECT_EQ(recent.Find(keyOf(1)), made);
  ASSERT_NE(made, nullptr);
  EXPECT_EQ(*made, 7);

  // Looking finds nothing that was never asked for, and makes nothing.
  EXPECT_EQ(recent.Find(keyOf(2)), nullptr);
  int calls = 0;
  recent.Get(keyOf(2), [&] { return ++calls, std::make_shared<const int>(8); });
  // Exactly one call: the failed search left no entry behind that would pass for a value.
  EXPECT_EQ(calls, 1);
}

TEST(RangeStages, SettleWhatIsPendingOnce) {
  double black = 0.25;
  bool pin = true;
  const auto settle = [&](zv_pipe& pipe) { AppendPendingStages(pipe, black, pin, 3); };
  // (0.1 - 0.25) / 0.75 is negative and pinned to 0, 0.625 gives 0.5, and 3 is pinned to 1. This
  // run settles the black level and the pin held outside the lambda, which is why the next one
  // appends nothing.
  EXPECT_THAT(RunOnColor({0.1, 0.625, 3}, settle), Near({0, 0.5, 1}));
  EXPECT_EQ(StagesAppendedBy(settle), 0u);
  EXPECT_THAT(RunOnColor({0}, [](zv_pipe& pipe) { AppendStage_AffineToLinear(pipe, 1, 0.25, false); }),
              Near({-1.0 / 3}));
}

TEST(EncodingStages, AreMirroredBelowBlackAndInvertible) {
  const double offset = 0x1p-12;
  const auto toLog = [&](zv_pipe& pipe) { AppendStage_LinearToLog2(pipe, 3, offset); };
  // The stage takes log2(x + offset), so 0 becomes -12, and NaN is treated as 0. Negative values
  // are mirrored about that point: offset - 1 has the magnitude 1 - offset, whose log is 0, and so
  // gives 2 * -12 - 0 = -24.
  EXPECT_THAT(RunOnColor({4 - offset, offset - 1, NAN}, toLog), Near({2, -24, -12}));

  const auto logAndBack = [&](zv_pipe& pipe) {
    AppendStage_LinearToLog2(pipe, 3, offset, 0.25);
    AppendStage_Log2ToLinear(pipe, 3, offset, 0.25, /*clamp=*/false);
  };
  EXPECT_THAT(RunOnColor({-0.5, 0.25, 3}, logAndBack), Near({-0.5, 0.25, 3}));

  const auto rootAndBack = [](zv_nonlinear_options options) {
    return [=](zv_pipe& pipe) {
      AppendStage_LinearToNonlinear(pipe, 3, options);
      AppendStage_NonlinearToLinear(pipe, 3, options);
    };
  };
  EXPECT_THAT(RunOnColor({-0.5, 0.25, 3}, rootAndBack({.fRange = TableRange::kOverRange})), Near({-0.5, 0.25, 3}));
  // 0.01 lies below the linear black of 0.02. Placing the encoded black at 0.25 leaves room
  // beneath it, so that unsigned 16-bit samples can carry the value there and back.
  EXPECT_THAT(RunOnColor({0.01, 0.25, 1}, rootAndBack({.fLinearBlack = 0.02, .fNonlinearBlack = 0.25}), k16),
              Near({0.01, 0.25, 1}, 3 * kLevel));
}

TEST(ColorSpaceStages, AppendNoMoreThanTheyNeed) {
  const auto count = [](const dng_color_space& src, const dng_color_space& dst, GammaState dstState = kEncoded) {
    return StagesAppendedBy([&](zv_pipe& pipe) { AppendStage_ConvertColorSpace(pipe, src, dst, kEncoded, dstState); });
  };
  // Equal primaries and equal curves need no stage, and another curve alone takes one. A change of
  // primaries between encoded spaces takes three: decode, matrix, encode.
  EXPECT_EQ(count(dng_space_sRGB::Get(), dng_space_sRGB::Get()), 0u);
  EXPECT_EQ(count(dng_space_sRGB_Linear::Get(), dng_space_sRGB::Get(), kLinear), 0u);
  EXPECT_EQ(count(dng_space_ProPhoto::Get(), dng_space_ProPhoto_22::Get()), 1u);
  EXPECT_EQ(count(dng_space_Gray_Linear::Get(), dng_space_sRGB_Linear::Get()), 1u);
  EXPECT_EQ(count(dng_space_sRGB::Get(), dng_space_ProPhoto::Get()), 3u);
}

TEST(ColorSpaceStages, TakeSRGBToLabAsLittleCMSDoes) {
  const cmsHPROFILE srgb = cmsCreate_sRGBProfile();
  const cmsHPROFILE lab = cmsCreateLab4Profile(nullptr);
  const cmsHTRANSFORM judge =
      cmsCreateTransform(srgb, TYPE_RGB_DBL, lab, TYPE_Lab_DBL, INTENT_RELATIVE_COLORIMETRIC, 0);
  const auto toLab = [](zv_pipe& pipe) {
    AppendStage_ConvertColorSpace(pipe, dng_space_sRGB::Get(), dng_space_ProPhoto_Linear::Get());
    AppendStage_XYZToLab(pipe);
  };
  const auto andBack = [&](zv_pipe& pipe) {
    toLab(pipe);
    AppendStage_LabToXYZ(pipe);
    AppendStage_ConvertColorSpace(pipe, dng_space_ProPhoto_Linear::Get(), dng_space_sRGB::Get());
  };
  for (const std::vector<double>& rgb :
       {std::vector{1.0, 1.0, 1.0}, {0.9, 0.1, 0.2}, {0.1, 0.3, 0.95}, {0.04, 0.05, 0.03}}) {
    cmsCIELab expected;
    cmsDoTransform(judge, rgb.data(), &expected, 1);
    for (const BufferType type : {k16, k32}) {
      // Little CMS gives L from 0 to 100 and signed a and b; the engine stores L / 100 and a / 256
      // + 0.5, so neutral is at 0.5. Half of an 8-bit step is allowed.
      EXPECT_THAT(RunOnColor(rgb, toLab, type),
                  Near({expected.L / 100, expected.a / 256 + 0.5, expected.b / 256 + 0.5}, 0.5 / 255));
      EXPECT_THAT(RunOnColor(rgb, andBack, type), Near(rgb, 0.5 / 255));
    }
  }
  cmsDeleteTransform(judge);
  cmsCloseProfile(srgb);
  cmsCloseProfile(lab);
}

TEST(LabStages, CarryValuesBelowBlack) {
  const auto thereAndBack = [](zv_pipe& pipe) {
    AppendStage_XYZToLab(pipe, 0.1);
    AppendStage_LabToXYZ(pipe, 0.1);
  };
  // All three samples are under the black level of 0.1 and must not be clipped to it on the way,
  // even in 16 bits.
  EXPECT_THAT(RunOnColor({0.09, 0.092, 0.095}, thereAndBack, k16), Near({0.09, 0.092, 0.095}, 1e-4));
}

TEST(LabStages, EncodeChromaForFiles) {
  const auto encoded = [](zv_lab_encoding encoding) {
    return RunOnColor({0.4, 0x8000 * kLevel, 0x7F00 * kLevel},
                      [=](zv_pipe& pipe) { AppendStage_FixLabEncoding(pipe, 3, encoding); });
  };
  // Expanding makes 0xFF00 the full scale: 0x8000 / 0xFF00 = 128 / 255.
  EXPECT_THAT(encoded({.fExpand = true}), Near({0.4, 128.0 / 255, 127.0 / 255}));
  // Signed chroma subtracts 0x8000 modulo 65536, so neutral becomes 0, and 0x7F00, one 8-bit step
  // less, wraps to 0xFF00. The first plane is left alone.
  EXPECT_THAT(encoded({.fSignedAB = true}), Near({0.4, 0, 0xFF00 * kLevel}));
  EXPECT_THAT(encoded({.fExpand = true, .fSignedAB = true}), Near({0.4, 0, 1}));
}

TEST(GrayStages, WeighAndRepeatPlanes) {
  const auto weighed = [](zv_pipe& pipe) {
    AppendStage_RGBGray(pipe, 0.25, 0.5);
    AppendStage_GrayRGB(pipe);
  };
  // The third weight is what the first two leave, 0.25, so the sum is 0.25 + 0.2 + 0.05 = 0.5.
  for (const BufferType type : {k16, k32}) EXPECT_THAT(RunOnColor({1, 0.4, 0.2}, weighed, type), Near({0.5, 0.5, 0.5}));
  const auto analysis = [](zv_pipe& pipe) { AppendStage_RGBToGray(pipe, 1); };
  EXPECT_THAT(RunOnColor({2, 0, 1}, analysis), Near({1.42}));
  EXPECT_THAT(RunOnColor({-2, 0, 1}, analysis), Near({0}));
}

TEST(YCCStages, RoundTripOrDesaturate) {
  const auto scaled = [](double scale) {
    return RunOnColor({0.7, 0.3, 0.5}, [=](zv_pipe& pipe) {
      AppendStage_RGBtoYCC(pipe, scale);
      AppendStage_YCCtoRGB(pipe);
    });
  };
  EXPECT_THAT(scaled(1), Near({0.7, 0.3, 0.5}, 3e-4));
  EXPECT_THAT(scaled(0), testing::Each(scaled(0)[0]));
}

TEST(WarningStages, MarkClippedPixels) {
  using enum WarningColorModel;
  const auto warn = [](zv_pipe& pipe) {
    AppendStage_ClipWarning(pipe, {true, true, 0.1, 0.9, {0, 0, 1}, {1, 0, 0}}, kGrayOrRGB);
  };
  // The largest channel decides: 0.05 is under the lower limit, 0.95 over the upper and 0.4
  // between them, so zeros in the other channels alone do not count as clipped.
  EXPECT_THAT(RunOnColor({0, 0.05, 0}, warn), Near({0, 0, 1}));
  EXPECT_THAT(RunOnColor({0, 0.95, 0}, warn), Near({1, 0, 0}));
  EXPECT_THAT(RunOnColor({0, 0.4, 0}, warn), Near({0, 0.4, 0}));

  const auto threshold = [](WarningColorModel model) {
    return RunOnColor({0.2, 0.8, 0.1}, [=](zv_pipe& pipe) { AppendStage_Threshold(pipe, 0.5, 3, model); });
  };
  EXPECT_THAT(threshold(kGrayOrRGB), Near({0, 1, 0}));
  EXPECT_THAT(threshold(kLab), Near({0, 0.5, 0.5}));
  EXPECT_THAT(threshold(kCMYK), Near({0.5, 1, 0.5}));
}

TEST(ReaderStages, BringFilesIntoTheEnginesConventions) {
  std::array<uint16_t, 768> palette{};
  palette[5] = 65535;
  // The palette holds 256 reds, then the greens, then the blues, so 517 = 2 * 256 + 5 is the blue
  // of entry 5, with 13107 / 65535 = 0.2.
  palette[517] = 13107;
  EXPECT_THAT(RunOnColor({5.0 / 255}, [&](zv_pipe& pipe) { AppendStage_ColorMap(pipe, palette); }), Near({1, 0, 0.2}));
  EXPECT_THAT(RunOnColor({0.2}, AppendStage_InvertGray), Near({0.8}));
  EXPECT_THAT(RunOnColor({1, 128.0 / 255, 1}, AppendStage_Lab8toLab16), Near({1, 0.5, 0xFF00 * kLevel}));

  zv_host host;
  for (const auto& [type, minusOne] : {std::pair(PixelType::kUint8, 0x7F00), {PixelType::kUint16, 0x7FFF}}) {
    auto image = ImageOf({0, 0, 1, 1}, 3, type, Flat({1, 1, 0}));
    // A sample with all bits set is -1 in signed chroma, one step below the neutral 0x8000. For
    // 8-bit files that step is 0x100, which gives 0x7F00, a value that only a deeper image can
    // hold to this tolerance.
    FixLabSigns(host, image);
    EXPECT_THAT(Pixels(*image).samples, Near({1, minusOne * kLevel, 0x8000 * kLevel}, 1e-6));
  }
}

TEST(BilateralBlur, SpreadsAnImpulseOverCellsAndItsOwnHalfOfTheBins) {
  std::array<float, 33> spatial{};
  std::array<float, 33> range{};
  BuildGaussianKernel32(spatial, 2.0);
  BuildGaussianKernel32(range, 0.7);
  // The width is not a standard deviation: the kernel follows a normalised exp(-(x / 2)^2), and
  // its weight at 1 is the integral from 0.5 to 1.5, about 0.217.
  EXPECT_NEAR(spatial[1], (std::erf(1.5 / 2) - std::erf(0.5 / 2)) / 2, 1e-3);

  const auto grid = ImageOf({0, 0, 60, 60}, 10, PixelType::kFloat,
                            [](int row, int col, uint32_t plane) { return row == 30 && col == 30 && plane == 2; });
  const auto blur = [](zv_pipe& pipe) { AppendStage_BilateralBlur(pipe, 10, 2.0, 0.7); };
  const auto expected = [&](int row, int col, int plane) {
    // The ten planes form two halves of five, and the impulse in plane 2 must not reach the
    // second. Distances go up to 30, within the 33 entries of a kernel.
    return plane < 5 ? spatial[std::abs(row - 30)] * spatial[std::abs(col - 30)] * range[std::abs(plane - 2)] : 0;
  };
  EXPECT_LT(MaxDifference(RunStages(*grid, blur), expected), 1e-6);
  EXPECT_TRUE(SameForAnyTiling(*grid, blur));
}

TEST(FunctionIDs, IdentifyInvertAndCombine) {
  const auto combined = [](uint32_t first, uint32_t second) {
    return static_cast<uint32_t>(CombineFunctionIDs(FunctionID{first}, FunctionID{second}));
  };
  const uint32_t cases[][3] = {{5, 4, 3},    {4, 5, 3},   {5, 6, 14}, {7, 4, 15}, {9, 12, 30}, {11, 6, 25},
                               {13, 10, 33}, {14, 15, 3}, {34, 4, 2}, {3, 8, 8},  {1, 3, 2},   {4, 7, 2}};
  // 3 is neutral: 4 and 5 cancel to it in either order, and 3 followed by 8 gives 8.
  for (const auto& [first, second, result] : cases)
    EXPECT_EQ(combined(first, second), result) << first << " " << second;
  EXPECT_RAISES(kErrorProgram, combined(52, 3));

  EXPECT_EQ(FunctionIDForDecode(dng_space_DisplayP3::Get().GammaFunction()), FunctionID::kDecodeSRGB);
  // FunctionIDForDecode names the inverse of the function it is given, so the Lab decoding yields
  // the Lab encoding.
  EXPECT_EQ(FunctionIDForDecode(zv_decode_lab_gamma::Get()), FunctionID::kEncodeLab);
  EXPECT_EQ(FunctionIDForEncode(zv_encode_lab_gamma()), FunctionID::kUnknown);
}

}  // namespace
