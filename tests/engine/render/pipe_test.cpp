/*
 * Exercises the image pipe with small stages that record, lend or alter the samples handed to
 * them. A test appends its stages to a pipe, prepares it for an area, runs it, and then checks the
 * pixels that come out or what the stages noted on the way. Where a stage may take a shorter way,
 * such as strips, lent samples or its own 16-bit conversion, the same pipe runs with that way on
 * and off: the pixels must be equal, and a counter or a recorded height shows that the way was
 * really taken. Tiles may run on several threads of a host, so the counters that stages share
 * there are atomic or under a lock.
 */
#include "render/pipe/pipe.h"

#include <gmock/gmock.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <functional>
#include <memory>
#include <mutex>
#include <numeric>
#include <thread>
#include <tuple>
#include <utility>
#include <vector>

#include "foundation/color/gamma.h"
#include "foundation/core/tile_iterator.h"
#include "foundation/host/engine_host.h"
#include "foundation/host/progress_sniffer.h"
#include "foundation/scratch/scratch.h"
#include "render/pipe/image_io.h"
#include "render/pipe/image_stages.h"
#include "render/stages/table.h"
#include "support/raises.h"
#include "support/stages.h"

namespace {

using namespace test;
using enum PixelType;
using testing::ElementsAre;

/// An in-place stage that shows its buffer to a function.
class Probe final : public zv_pipe_stage {
 public:
  using Look = std::function<void(zv_pipe_worker&, zv_pipe_buffer&, const dng_rect&)>;

  // The default look does nothing, so a test can add a stage for its traits alone, for example to
  // force a sample form or a pin at that place in the pipe.
  explicit Probe(
      const zv_stage_traits& traits, Look look = [](auto&, auto&, auto&) {})
      : zv_pipe_stage(traits), fLook(std::move(look)) {}

  // The pipe settles its tile size while preparing, so a test can read the choice from here
  // without running a pixel.
  void Prepare(const zv_stage_setup& setup) override { fTileSize = setup.fTileSize; }
  void Process16InPlace(zv_pipe_worker& worker, zv_pipe_buffer_16& buffer, const dng_rect& area) override {
    fLook(worker, buffer, area);
  }
  void Process32InPlace(zv_pipe_worker& worker, zv_pipe_buffer_32& buffer, const dng_rect& area) override {
    fLook(worker, buffer, area);
  }

  // Public and not const, so that a test can swap the function between two runs of a pipe that is
  // already prepared.
  Look fLook;
  dng_point fTileSize;
};

// Takes 16-bit samples of either sign as well as floats, so it puts no demand on the form of its
// neighbours' samples.
constexpr zv_stage_traits kAnything{.fPlanes = 3, .fSupports16 = Samples16::kEither, .fSupports32 = true};

TEST(PipeBuffer, LayoutLeavesSlackAndSizesAreChecked) {
  // The expected steps fit a plane's row rounded up to 32 bytes with 32 more as slack: 17 samples
  // of 16 bits become 32, then 48, and 8 floats become 16, which makes 48 for a row of three
  // planes.
  EXPECT_EQ(zv_pipe_buffer_16({0, 0, 2, 17}, 3, {}, false).PlaneStep(), 48);
  EXPECT_EQ(zv_pipe_buffer_32({0, 0, 2, 8}, 3, {}).RowStep(), 48);
  // Nine floats round up to 16 and gain 8 of slack, so a plane's row is 24 floats; two rows of
  // three planes at 4 bytes each make 576 bytes, and 128 more come on top.
  EXPECT_EQ(zv_pipe_buffer_32::BufferSize({2, 9}, 3), 2 * 24 * 3 * 4 + 128u);
  // A row holds 9 * 3 samples of 2 bytes, 54 bytes, which the alignment of 16 rounds up to 64.
  EXPECT_EQ(zv_pipe_buffer::ChunkyBufferSize(BufferType::k16, {2, 9}, 3, 0, 16), 3 * 64u);
  EXPECT_RAISES(kErrorRowAlignment, zv_pipe_buffer::ChunkyBufferSize(BufferType::k16, {2, 9}, 3, 0, 12));
  // The samples alone need 20000 * 20000 * 3 * 4 = 4.8 billion bytes, more than 32 bits can count,
  // so the size must raise an error and not wrap to a small number.
  EXPECT_RAISES(kErrorOverflow, zv_pipe_buffer_32::BufferSize({20000, 20000}, 3));
  std::vector<uint8_t> small(200);
  // By the sum above, two rows of one plane with a step of 16 floats need 2 * 16 * 4 + 128 = 256
  // bytes, so 200 must be refused.
  EXPECT_RAISES(kErrorProgram, zv_pipe_buffer_32({0, 0, 2, 8}, 1, small));
}

TEST(PipeWorker, ScratchGrowsWithoutMovingWhatIsHandedOut) {
  zv_pipe_worker worker;
  // This span stays in use while the worker is asked for far more below. Had the worker moved or
  // reused its memory to grow, the sevens would be gone at the end.
  const auto first = worker.Scratch<int32_t>(100);
  std::fill(first.begin(), first.end(), 7);
  for (const size_t bytes : {1000, 1 << 20, 1 << 22}) {
    // Each round has a mark of its own, which ends with the round, while the span taken before the
    // loop lies outside all of them.
    const zv_pipe_scratch_mark mark(worker);
    const auto more = worker.AcquirePipeStageBuffer(bytes);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(more.data()) % 32, 0u);
    // Writes the whole piece, so that any overlap with the first span shows up in the check after
    // the loop.
    std::fill(more.begin(), more.end(), 1);
  }
  EXPECT_THAT(first, testing::Each(7));
}

TEST(Pipe, ConvertsAndFlipsOnlyWhereStagesDisagree) {
  using enum Samples16;
  const auto source = ImageOf({0, 0, 5, 5}, 3, kUint16, Noise);
  std::vector<PixelType> seen;
  const auto append = [&](zv_pipe& pipe) {
    // The stages that take either form show who decides: the first follows the signed stage after
    // it, the third stays signed although an unsigned stage comes next, and the one after the
    // floats again takes the signed form of its successor.
    for (const Samples16 form : {kEither, kSigned, kEither, kUnsigned, Samples16::kNone, kEither, kSigned}) {
      pipe.Append<Probe>(zv_stage_traits{.fPlanes = 3, .fSupports16 = form, .fSupports32 = true},
                         [&](auto&, zv_pipe_buffer& buffer, auto&) { seen.push_back(buffer.fPixelType); });
    }
  };
  // The probes change nothing, so every flip and the trip through floats must give back the exact
  // levels.
  EXPECT_EQ(RunStages(*source, append, {.bufferType = BufferType::k16}), Pixels(*source));
  EXPECT_THAT(seen, ElementsAre(kInt16, kInt16, kInt16, kUint16, kFloat, kInt16, kInt16));
}

TEST(Pipe, PinsOnlyForStagesThatNeedIt) {
  using enum RangeMode;
  // Sends a color that is too high, too low and not a number through probes that leave it alone,
  // so that a change in the result can come only from a pin the pipe put in for the modes.
  const auto through = [](std::vector<RangeMode> modes) {
    return RunOnColor({1.5, -1, NAN}, [&](zv_pipe& pipe) {
      for (const RangeMode mode : modes) {
        pipe.Append<Probe>(zv_stage_traits{.fPlanes = 3, .fSupports32 = true, .fRangeMode = mode});
      }
    });
  };
  // The pin turns 1.5 into 1 and both -1 and NaN into 0. The preserving stage vouches for nothing,
  // so the stage that needs the unit range still gets its pin.
  EXPECT_THAT(through({kPreserving, kUnitToAny}), ElementsAre(1, 0, 0));
  // The middle stage may leave the unit range, which voids the promise of the first one, so the
  // last stage needs a pin.
  EXPECT_THAT(through({kAnyToUnit, kAnyToAny, kUnitToUnit}), ElementsAre(1, 0, 0));
  EXPECT_EQ(through({kAnyToAny, kPreserving})[0], 1.5);
  // The first probe promises the unit range but passes 1.5 on. That it arrives unpinned shows that
  // the pipe goes by the traits and doesn't look at the samples.
  EXPECT_EQ(through({kAnyToUnit, kUnitToUnit})[0], 1.5) << "a stage that promises the unit range is believed";
}

TEST(Pipe, MakesRoomForPlanesThatAStageAddsInPlace) {
  // The source has one plane and the stage three, so the buffer has to be laid out for the stage's
  // planes from the start: the stage writes planes 1 and 2 where no source sample ever lay.
  const auto source = ImageOf({0, 0, 40, 40}, 1, kFloat, Noise);
  const Pixels result = RunStages(*source, [](zv_pipe& pipe) {
    pipe.Append<Probe>(kAnything, [](auto&, zv_pipe_buffer& buffer, const dng_rect& area) {
      buffer.SetConstantFloat(area, 1, 2, 0.25f);
    });
  });
  EXPECT_EQ(MaxDifference(result, [](int row, int col, uint32_t plane) { return plane ? 0.25 : Noise(row, col, 0); }),
            0);
}

TEST(Pipe, FloatStageTakes16BitTilesInStrips) {
  struct Darkest : zv_stage_simple_32 {
    Darkest() : zv_stage_simple_32(1) {}
    void Process32InPlace(zv_pipe_worker&, zv_pipe_buffer_32& buffer, const dng_rect& area) override {
      // Reads three planes and writes the first in place. The result can reach 3, which tests the
      // way back to 16 bits as well.
      MapPixels<3>(buffer.Samples(area), SizeOf(area), [](float& r, float g, float b) { r = 3 * std::min({r, g, b}); });
    }
  };
  const auto source = ImageOf({3, 5, 100, 200}, 3, kInt16, Noise);
  const Pixels result =
      RunStages(*source, [](zv_pipe& pipe) { pipe.Append<Darkest>(); }, {.bufferType = BufferType::k16});
  const auto expected = [](int row, int col, uint32_t) {
    // The 16-bit result can't hold more than 1: a darkest value of 0.5 gives 1.5 in floats and
    // comes out as 1.
    return std::min(1.0, 3 * std::min({Noise(row, col, 0), Noise(row, col, 1), Noise(row, col, 2)}));
  };
  EXPECT_LT(MaxDifference(result, expected), 1e-6);
}

// Also where the tile is in floats already, after a stage that may have left the unit range.
TEST(Pipe, FloatStagesBefore16BitStagesTakeTheirTilesInStripsAndGiveTheSameSamples) {
  using enum Samples16;
  const auto source = ImageOf({3, 5, 100, 200}, 3, kUint16, Noise);
  // Builds the same pipe with its float stages allowed to run in strips or not. `floatsFirst`
  // decides whether they receive a tile of 16-bit samples or one that an earlier stage already has
  // in floats.
  const auto run = [&](bool inStrips, bool floatsFirst) {
    uint32_t tallest = 0;
    std::vector<PixelType> seen;
    const Pixels result = RunStages(
        *source,
        [&](zv_pipe& pipe) {
          // Notes the form once per call of the stages around the strips. The strip stages
          // themselves must not add to `seen`, since their number of calls differs between the two
          // runs that are compared.
          const auto note = [&](auto&, zv_pipe_buffer& buffer, auto&) { seen.push_back(buffer.fPixelType); };
          const auto floats = [&](RangeMode mode, auto map) {
            pipe.Append<Probe>(
                zv_stage_traits{.fPlanes = 3, .fSupports32 = true, .fRangeMode = mode, .fRunsInStrips = inStrips},
                [&tallest, map](auto&, zv_pipe_buffer& buffer, const dng_rect& area) {
                  // The area is the whole tile or just a strip of it, so the greatest height tells
                  // which way the pipe took.
                  tallest = std::max(tallest, area.H());
                  MapPixels<3>(static_cast<zv_pipe_buffer_32&>(buffer).Samples(area), SizeOf(area), map);
                });
          };
          if (floatsFirst) {
            // Doesn't allow strips, so it works on the whole tile in floats, and it leaves red
            // between -1 and 0, outside the range that the next stage asks for.
            pipe.Append<Probe>(zv_stage_traits{.fPlanes = 3, .fSupports32 = true},
                               [&seen](auto&, zv_pipe_buffer& buffer, const dng_rect& area) {
                                 seen.push_back(buffer.fPixelType);
                                 MapPixels<3>(static_cast<zv_pipe_buffer_32&>(buffer).Samples(area), SizeOf(area),
                                              [](float& r, float&, float) { r -= 1; });
                               });
            // Without the pin that the whole tile gets, the negative red would darken the blue here.
            floats(RangeMode::kUnitToUnit, [](float& r, float&, float& b) { b = (r + 1) / 2; });
          } else {
            pipe.Append<Probe>(zv_stage_traits{.fPlanes = 3, .fSupports16 = kUnsigned}, note);
          }
          // Leaves red between -0.5 and 2.5 and says so with its mode. A darkest value of 0.1
          // gives -0.2, which the pin makes 0 before the next stage takes the root.
          floats(RangeMode::kUnitToAny, [](float& r, float& g, float b) { r = 3 * std::min({r, g, b}) - 0.5f; });
          // Without the pin between the two, a negative red would turn to NaN.
          floats(RangeMode::kUnitToUnit, [](float& r, float& g, float) { g = std::sqrt(r) * g; });
          pipe.Append<Probe>(zv_stage_traits{.fPlanes = 3, .fSupports16 = kSigned}, note);
        },
        {.bufferType = BufferType::k16, .threads = 1});
    return std::tuple(result, tallest, seen);
  };
  for (const bool floatsFirst : {false, true}) {
    SCOPED_TRACE(floatsFirst ? "after floats" : "after 16 bits");
    const auto [whole, wholeHeight, wholeForms] = run(false, floatsFirst);
    const auto [strips, stripHeight, stripForms] = run(true, floatsFirst);
    // Exact equality: pins and conversions done strip by strip must round just as those done on
    // the whole tile.
    EXPECT_EQ(strips, whole);
    EXPECT_EQ(stripForms, wholeForms);
    // Without this the test would also pass if the pipe ignored the permission and ran whole tiles
    // both times.
    EXPECT_LT(stripHeight, wholeHeight);
  }
}

/// Reads an image, or lends the parts of its tiles that an area crosses.
struct Lender final : zv_pipe_stage {
  // Keeps a reference to the image, which has to outlive the pipe.
  Lender(const dng_image& image, bool lends)
      : zv_pipe_stage({.fPlanes = 3, .fSupports16 = Samples16::kEither}), fImage(image), fLends(lends) {}
  // The way by copy, used when nothing is lent: it fills the pipe's own buffer from the image.
  void Process16InPlace(zv_pipe_worker&, zv_pipe_buffer_16& buffer, const dng_rect&) override {
    ReadArea16(fImage, buffer);
  }
  // Calls `read` once with all pieces of the area and returns true, or returns false before
  // touching anything, and the pipe then has the samples copied. It declines when the area reaches
  // past the image, where there are no samples to lend, and when the area crosses too many tiles.
  bool LendSamples(const dng_rect& area, const std::function<void(std::span<const zv_pipe_buffer_16>)>& read) override {
    const dng_tile_iterator pieces(fImage, area);
    if (!fLends || !fImage.Bounds().Contains(area) || pieces.TileCount() > kMostLentPieces) return false;
    // Holds the image's tiles open until `read` has returned, since the lent buffers point into
    // their memory.
    std::vector<std::unique_ptr<dng_const_tile_buffer>> tiles;
    std::vector<zv_pipe_buffer_16> samples;
    for (uint64_t index = 0; index < pieces.TileCount(); ++index) {
      tiles.push_back(std::make_unique<dng_const_tile_buffer>(fImage, pieces.Tile(index) & area));
      // Assigns just the base part, the description of the samples, so the lent buffer refers to
      // the tile's memory.
      static_cast<dng_pixel_buffer&>(samples.emplace_back()) = *tiles.back();
    }
    read(samples);
    // Counts areas here and pieces below: more pieces than areas means that some area crossed a
    // border between image tiles.
    ++fLent;
    fPieces += static_cast<int>(samples.size());
    return true;
  }
  const dng_image& fImage;
  bool fLends;
  std::atomic<int> fLent = 0;
  std::atomic<int> fPieces = 0;
};

TEST(Pipe, LaterStagesReadTheSamplesThatTheFirstStageLendsWhereTheyLieAndGiveTheSameSamples) {
  using enum Samples16;
  // What follows the lender: float strips and then a 16-bit stage, a 16-bit stage alone, or float
  // strips before a stage with a margin, whose source area is larger than its own tile.
  enum class Shape { kFloatsThen16, k16Alone, kFloatsThenAMargin };
  const dng_rect bounds(0, 0, 150, 250);
  const auto source = ImageOf(bounds, 3, kUint16, Noise);
  // Tiles smaller than the pipe's, which the pipe's tiles cross.
  zv_scratch::SetSettings({.fixedTileSize = {40, 56}});
  const auto tiled = ImageOf(bounds, 3, kUint16, Noise);
  // The settings apply to every image made afterwards, so they go back to the defaults before the
  // result images are made.
  zv_scratch::SetSettings({});
  ASSERT_EQ(tiled->RepeatingTile().Size(), dng_point(40, 56));
  // Gives the pixels with the lender's two counts, which must be read here, while the pipe still
  // owns the stage.
  const auto run = [&](Shape shape, bool lends, const dng_image& image) {
    const auto result = ImageOf(bounds, 3, kUint16, Flat({0, 0, 0}));
    zv_pipe pipe("Test");
    const Lender& lender = pipe.Append<Lender>(image, lends);
    if (shape != Shape::k16Alone) {
      pipe.Append<Probe>(zv_stage_traits{.fPlanes = 3, .fSupports32 = true, .fRunsInStrips = true},
                         [](auto&, zv_pipe_buffer& buffer, const dng_rect& area) {
                           MapPixels<3>(static_cast<zv_pipe_buffer_32&>(buffer).Samples(area), SizeOf(area),
                                        [](float& r, float& g, float b) { std::tie(r, g) = std::pair(g * b, r / 2); });
                         });
    }
    // Takes the blue's level into the green, in the signed form.
    pipe.Append<Probe>(zv_stage_traits{.fPlanes = 3,
                                       .fSupports16 = kSigned,
                                       .fMargin = shape == Shape::kFloatsThenAMargin ? dng_point(1, 1) : dng_point()},
                       [](auto&, zv_pipe_buffer& buffer, const dng_rect& area) {
                         for (int32_t row = area.t; row < area.b; ++row) {
                           for (int32_t col = area.l; col < area.r; ++col)
                             *buffer.Pixel<int16_t>(row, col, 1) = buffer.ConstPixel<int16_t>(row, col, 2)[0];
                         }
                       });
    pipe.Append<Probe>(zv_stage_traits{.fPlanes = 3, .fSupports16 = kUnsigned},
                       [](auto&, zv_pipe_buffer& buffer, auto&) { EXPECT_EQ(buffer.fPixelType, kUint16); });
    AppendStage_PutImage(pipe, *result, Dither::kOff);
    // Tiles within the image even with their margins, which lies in one tile of its own.
    pipe.SetMaxTileSide(64);
    // The temporary host lives until the end of this statement, so it outlasts the run.
    pipe.PrepareAndRun(*std::make_unique<zv_host>(), bounds);
    return std::tuple(Pixels(*result), lender.fLent.load(), lender.fPieces.load());
  };
  for (const Shape shape : {Shape::kFloatsThen16, Shape::k16Alone, Shape::kFloatsThenAMargin}) {
    SCOPED_TRACE(static_cast<int>(shape));
    const auto [copied, none, noPieces] = run(shape, false, *source);
    const auto [lent, tiles, pieces] = run(shape, true, *source);
    const auto [lentInPieces, crossed, crossedPieces] = run(shape, true, *tiled);
    EXPECT_EQ(none, 0);
    EXPECT_GT(tiles, 0);
    // Proves that the small image tiles were really crossed, so that lending in several pieces is
    // covered and not just lending from one tile.
    EXPECT_GT(crossedPieces, crossed);
    EXPECT_EQ(lent, copied);
    EXPECT_EQ(lentInPieces, copied);
    // Guards against all three runs being wrong alike. A 16-bit level is about 0.000015, so the
    // bound leaves room for a few levels of rounding.
    EXPECT_LT(MaxDifference(copied,
                            [shape](int row, int col, uint32_t plane) {
                              const double r = Noise(row, col, 0), g = Noise(row, col, 1), b = Noise(row, col, 2);
                              if (shape == Shape::k16Alone) return plane == 0 ? r : b;
                              return plane == 0 ? g * b : b;
                            }),
              1e-4);
  }
}

/// Runs `Stage` on noise, read by a lender or not, with a 16-bit stage of the form `next` after it, in small tiles, and
/// gives the pixels and how many times the stage took its own way (its `taken`). The noise's own tiles are smaller
/// still, so that the samples are lent in pieces.
template <typename Stage, typename... Arguments>
auto RunOnNoise(bool lends, Samples16 next, std::atomic<int> Stage::* taken, Arguments... arguments) {
  const dng_rect bounds(0, 0, 150, 250);
  // Set just for the source and undone before the result is made. Tiles of 40 by 56 are smaller
  // than the 64 that the pipe may use, so the pipe's tiles cross them.
  zv_scratch::SetSettings({.fixedTileSize = {40, 56}});
  const auto source = ImageOf(bounds, 3, kUint16, Noise);
  zv_scratch::SetSettings({});
  const auto result = ImageOf(bounds, 3, kUint16, Flat({0, 0, 0}));
  zv_pipe pipe("Test");
  pipe.Append<Lender>(*source, lends);
  const Stage& stage = pipe.Append<Stage>(arguments...);
  // Changes nothing, but its form is the one in which the stage under test has to deliver its
  // samples.
  pipe.Append<Probe>(zv_stage_traits{.fPlanes = 3, .fSupports16 = next});
  AppendStage_PutImage(pipe, *result, Dither::kOff);
  pipe.SetMaxTileSide(64);
  pipe.PrepareAndRun(*std::make_unique<zv_host>(), bounds);
  // The counter is read through the member pointer while the pipe, which owns the stage, still
  // exists.
  return std::pair(Pixels(*result), (stage.*taken).load());
}

TEST(Pipe, AScreensPassTakesTheMemoryOfEachThreadsFirstTileBeforeItsTiles) {
  struct Counter : dng_memory_allocator {
    std::unique_ptr<dng_memory_block> Allocate(size_t size) override {
      ++fCount;
      return dng_memory_allocator::Allocate(size);
    }
    // Atomic, because the threads of the host may allocate at the same time.
    std::atomic<int> fCount = 0;
  };
  Counter allocator;
  zv_host host(&allocator);
  const auto threads = static_cast<int32_t>(host.PerformAreaTaskThreads());
  // Enough for every thread, and a pointwise pipe of about a screen's size.
  const dng_rect area(0, 0, 400, 250 * threads);
  const auto source = ImageOf(area, 3, kUint16, Noise);
  const auto result = ImageOf(area, 3, kUint16, Flat({0, 0, 0}));
  zv_pipe pipe("Test");
  // Never lends, so each tile needs a buffer of the pipe's own, which is the memory that the test
  // counts.
  pipe.Append<Lender>(*source, false);
  AppendStage_PutImage(pipe, *result, Dither::kOff);
  pipe.Prepare(host, area);
  // Taken between the two steps, so that what `Prepare` allocates is told apart from what `Run`
  // does.
  const int prepared = allocator.fCount;
  pipe.Run(host, area);
  EXPECT_GE(prepared, threads);
  // The run must not allocate at all; the check above makes sure that at least one block per
  // thread was there beforehand.
  EXPECT_EQ(allocator.fCount, prepared);
  EXPECT_EQ(Pixels(*result), Pixels(*source));
}

TEST(Pipe, AFloatStageAloneBetween16BitStagesMayConvertAsItGoesToTheSameSamples) {
  /// Darkens by a quarter, on floats or, where it may, on the levels themselves with the pipe's conversions.
  struct Darken final : zv_pipe_stage {
    explicit Darken(bool converts)
        : zv_pipe_stage({.fPlanes = 3, .fSupports32 = true, .fRunsInStrips = true}), fConverts(converts) {}
    void Process32InPlace(zv_pipe_worker&, zv_pipe_buffer_32& buffer, const dng_rect& area) override {
      MapPixels<3>(buffer.Samples(area), SizeOf(area), [](float& r, float& g, float& b) {
        for (float* v : {&r, &g, &b}) *v *= 0.75f;
      });
    }
    // Does the whole way from level to level itself and returns true, or returns false with `dst`
    // untouched, after which the pipe converts and calls `Process32InPlace`.
    bool ProcessLevels16(zv_pipe_worker&, const zv_pipe_buffer_16& src, zv_pipe_buffer_16& dst,
                         const dng_rect& area) override {
      if (!fConverts) return false;
      const Levels16 levels = LevelsOf(src, dst, area);
      for (uint32_t row = 0; row < area.H(); ++row) {
        for (uint32_t col = 0; col < area.W(); ++col) {
          for (size_t k = 0; k < 3; ++k) {
            // The flip turns the stored sample into its unsigned level. Scaling comes before
            // darkening, as in the float way, because the test compares exactly and one combined
            // factor could round differently.
            const float v = static_cast<float>(levels.fSrc[k](row, col) ^ levels.fSrcFlip) * (1.0f / 65535) * 0.75f;
            // Adding a half before the cut to an integer rounds to the nearest level: 40000
            // becomes 30000. The signed form of that is 30000 ^ 0x8000, which reads as -2768.
            const auto level = static_cast<int32_t>(std::clamp(v * 65535 + 0.5f, 0.0f, 65535.0f));
            levels.fDst[k](row, col) = static_cast<uint16_t>(level ^ levels.fDstFlip);
          }
        }
      }
      ++fConverted;
      return true;
    }
    bool fConverts;
    // Counts the areas done the short way, on whichever thread they ran.
    std::atomic<int> fConverted = 0;
  };
  const auto run = [](bool lends, bool converts) {
    return RunOnNoise<Darken>(lends, Samples16::kSigned, &Darken::fConverted, converts);
  };
  // On lent samples, and in place on a tile that the first stage has read.
  for (const bool lends : {true, false}) {
    SCOPED_TRACE(lends);
    const auto [converted, strips] = run(lends, true);
    const auto [floats, none] = run(lends, false);
    // The short way must be taken in both rounds, not just on lent samples, so source and
    // destination may be the same tile here.
    EXPECT_GT(strips, 0);
    EXPECT_EQ(none, 0);
    EXPECT_EQ(converted, floats);
    EXPECT_LT(MaxDifference(floats, [](int row, int col, uint32_t plane) { return 0.75 * Noise(row, col, plane); }),
              1e-4);
  }
}

TEST(Pipe, TheFirst16BitStageAfterLentSamplesMayReadThemToTheSameSamples) {
  /// Puts the blue's level into the red, and halves the green, in the signed form: in place, or from the samples lent.
  struct Mix final : zv_pipe_stage {
    explicit Mix(bool reads) : zv_pipe_stage({.fPlanes = 3, .fSupports16 = Samples16::kSigned}), fReads(reads) {}
    static std::array<int16_t, 3> Mixed(std::array<int16_t, 3> pixel) {
      // Halves the unsigned level behind the signed sample: -2768 stands for 30000, half of which
      // is 15000, stored as -17768. The sum is done in int, so it can't overflow.
      return {pixel[2], static_cast<int16_t>((pixel[1] + 32768) / 2 - 32768), pixel[2]};
    }
    void Process16InPlace(zv_pipe_worker&, zv_pipe_buffer_16& buffer, const dng_rect& area) override {
      const StackView<int16_t> samples = buffer.Signed(area);
      ForEachSample(area, [&](uint32_t row, uint32_t col) {
        // Takes the whole pixel before writing any of it, since the samples are changed where they
        // lie.
        const auto mixed = Mixed({samples[0](row, col), samples[1](row, col), samples[2](row, col)});
        for (size_t k = 0; k < 3; ++k) samples[k](row, col) = mixed[k];
      });
    }
    static void ForEachSample(const dng_rect& area, const std::function<void(uint32_t, uint32_t)>& body) {
      for (uint32_t row = 0; row < area.H(); ++row) {
        for (uint32_t col = 0; col < area.W(); ++col) body(row, col);
      }
    }
    // Reads lent samples and writes the tile in one go, which saves the copy. When it returns
    // false, the pipe copies the samples and calls `Process16InPlace`.
    bool Process16From(zv_pipe_worker&, const zv_pipe_buffer_16& src, zv_pipe_buffer_16& dst,
                       const dng_rect& area) override {
      if (!fReads) return false;
      const Levels16 levels = LevelsOf(src, dst, area);
      ForEachSample(area, [&](uint32_t row, uint32_t col) {
        std::array<int16_t, 3> pixel;
        // The source's flip gives the unsigned level and 0x8000 then the signed form that `Mixed`
        // expects, whichever form was lent: level 40000 becomes 7232.
        for (size_t k = 0; k < 3; ++k)
          pixel[k] = static_cast<int16_t>(levels.fSrc[k](row, col) ^ levels.fSrcFlip ^ 0x8000);
        const auto mixed = Mixed(pixel);
        for (size_t k = 0; k < 3; ++k) {
          // The same two steps backwards: to the unsigned level, then to the form of the
          // destination.
          levels.fDst[k](row, col) = static_cast<uint16_t>(static_cast<uint16_t>(mixed[k]) ^ 0x8000 ^ levels.fDstFlip);
        }
      });
      ++fRead;
      return true;
    }
    bool fReads;
    std::atomic<int> fRead = 0;
  };
  const auto run = [](bool lends, bool reads) {
    return RunOnNoise<Mix>(lends, Samples16::kUnsigned, &Mix::fRead, reads);
  };
  const auto [read, strips] = run(true, true);
  const auto [copied, none] = run(true, false);
  const auto [unlent, unread] = run(false, true);
  EXPECT_GT(strips, 0);
  // Neither a stage that declines nor one without a lender before it may count. In the second case
  // the stage would be willing, but the pipe has no lent samples to offer.
  EXPECT_EQ(none + unread, 0);
  EXPECT_EQ(read, copied);
  EXPECT_EQ(unlent, copied);
  EXPECT_LT(
      MaxDifference(copied, [](int row, int col,
                               uint32_t plane) { return plane == 1 ? Noise(row, col, 1) / 2 : Noise(row, col, 2); }),
      1e-4);
}

TEST(Pipe, ChoosesTilesThatFitTheBudget) {
  /// A change of a pixel spreads to its neighbours, so the pipe is not pointwise.
  struct Spreading final : zv_pipe_stage {
    Spreading() : zv_pipe_stage(kAnything) {}
    void Prepare(const zv_stage_setup& setup) override { fTileSize = setup.fTileSize; }
    // One changed pixel touches its neighbours, which is enough to put the pipe under the other
    // rule for tile sizes, although the traits have no margin.
    dng_rect DirtyArea(const dng_rect& srcArea) const override { return srcArea.Padded(1, 1); }
    dng_point fTileSize;
  };
  struct Case {
    zv_pipe_options options;
    uint32_t maxSide;
    dng_point area, tile;
    bool wide = false;
  };
  // Points are rows by columns. An area smaller than the tile is taken whole; 100 is cut to 96;
  // and with a block size the sides divide the block, as 128 and 256 do 512. A side of 384 leaves
  // the base of 256 alone as a maximum but replaces it when it is set as wide.
  const Case cases[] = {
      {{.fBaseTileSide = 256}, 0, {60, 100}, {60, 100}},
      {{.fBaseTileSide = 256}, 0, {999, 999}, {208, 208}},
      {{.fBufferKilobytes = 1}, 0, {999, 999}, {32, 32}},
      {{.fBufferKilobytes = 1}, 100, {999, 999}, {96, 96}},
      {{.fBufferKilobytes = 9999, .fBlockSize = {512, 1024}}, 0, {999, 300}, {512, 256}},
      {{.fBlockSize = {512, 512}}, 0, {999, 999}, {128, 256}},
      {{.fBaseTileSide = 256}, 384, {999, 999}, {256, 256}},
      {{.fBaseTileSide = 256}, 384, {999, 999}, {384, 384}, true},
      {{.fBaseTileSide = 256}, 384, {300, 999}, {300, 384}, true},
  };
  for (const Case& each : cases) {
    // Lasts for one round, so that no case sees the options of the one before.
    const ScopedPipeOptions scope(each.options);
    dng_host host;
    zv_pipe pipe("Test");
    const Spreading& probe = pipe.Append<Spreading>();
    each.wide ? pipe.SetWideTileSide(each.maxSide) : pipe.SetMaxTileSide(each.maxSide);
    pipe.Prepare(host, dng_rect(each.area));
    EXPECT_EQ(probe.fTileSize, each.tile) << probe.fTileSize.v << " x " << probe.fTileSize.h;
  }

  // A pointwise pipe takes small tiles up to the screen's size, capped or not, unless they are wide on purpose.
  const ScopedPipeOptions scope({.fBaseTileSide = 256});
  // The same base side gives 96 by 192 for 999 by 999 here, where the spreading pipe got 208 by
  // 208. An area of 4000 by 6000 is beyond a screen's size and gets 208 by 208 as well.
  for (const auto& [area, maxSide, wide, tile] : {std::tuple(dng_point(999, 999), 0u, false, dng_point(96, 192)),
                                                  std::tuple(dng_point(60, 100), 0u, false, dng_point(60, 100)),
                                                  std::tuple(dng_point(999, 999), 384u, false, dng_point(96, 192)),
                                                  std::tuple(dng_point(999, 999), 384u, true, dng_point(384, 384)),
                                                  std::tuple(dng_point(4000, 6000), 0u, false, dng_point(208, 208))}) {
    dng_host host;
    zv_pipe pipe("Test");
    const Probe& probe = pipe.Append<Probe>(kAnything);
    wide ? pipe.SetWideTileSide(maxSide) : pipe.SetMaxTileSide(maxSide);
    pipe.Prepare(host, dng_rect(area));
    EXPECT_EQ(probe.fTileSize, tile) << probe.fTileSize.v << " x " << probe.fTileSize.h;
  }
}

TEST(Pipe, PointwiseTilesKeepWithinTheCellsOfTheImageThatTheFirstStageReads) {
  struct Gridded final : zv_pipe_stage {
    explicit Gridded(const dng_rect& cell) : zv_pipe_stage(kAnything), fCell(cell) {}
    dng_rect SourceGrid() const override { return fCell; }
    void Prepare(const zv_stage_setup& setup) override { fTileSize = setup.fTileSize; }
    void Process16InPlace(zv_pipe_worker&, zv_pipe_buffer_16&, const dng_rect& area) override {
      // Tiles arrive from several threads, and the vector isn't made for that.
      const std::lock_guard lock(fMutex);
      fTiles.push_back(area);
    }
    dng_rect fCell;
    dng_point fTileSize;
    std::mutex fMutex;
    std::vector<dng_rect> fTiles;
  };
  zv_host host;
  const int32_t threads = static_cast<int32_t>(host.PerformAreaTaskThreads());
  // Only an area on the grid, with a strip of a cell or of an equal part of one for each thread.
  struct Case {
    dng_rect cell, area;
    bool aligned;
  };
  // Rectangles are top, left, bottom, right, so the first cell is 200 high and 104 wide. In the
  // second case each thread's strip is half of a cell 208 wide, and in the third the area starts 3
  // rows off the grid.
  std::vector<Case> cases = {{{0, 0, 200, 104}, {0, 0, 1000, threads * 104}, true},
                             {{0, 0, 200, 208}, {0, 0, 1000, threads * 104}, true},
                             {{0, 0, 200, 104}, {3, 0, 1000, threads * 104}, false}};
  // One cell fewer than there are threads. With a single thread the area would be empty, so the
  // case is left out.
  if (threads > 1) cases.push_back({{0, 0, 200, 104}, {0, 0, 1000, (threads - 1) * 104}, false});
  for (const auto& [cell, area, aligned] : cases) {
    const auto withinCells = [&cell](const dng_rect& tile) {
      // Integer division finds the cell of the tile's first pixel: a top of 250 gives 250 / 200 *
      // 200 = 200, the cell from row 200 to 400. This relies on coordinates that aren't negative.
      const int32_t top = tile.t / cell.H() * cell.H(), left = tile.l / cell.W() * cell.W();
      return dng_rect(top, left, top + cell.H(), left + cell.W()).Contains(tile);
    };
    zv_pipe pipe("Test");
    Gridded& stage = pipe.Append<Gridded>(cell);
    pipe.PrepareAndRun(host, area);
    uint64_t pixels = 0;
    for (const dng_rect& tile : stage.fTiles) pixels += tile.PixelCount();
    // Keeping to the cells must not drop or repeat any part of the area.
    EXPECT_EQ(pixels, area.PixelCount());
    EXPECT_EQ(std::ranges::all_of(stage.fTiles, withinCells), aligned) << cell.W() << " " << area.t << " " << area.W();
    // As many strips as threads, each as wide as the tiles.
    if (aligned) {
      EXPECT_EQ(stage.fTileSize.h, 104);
    }
  }
}

TEST(Pipe, NeedsMemoryForItsTilesAloneHoweverLargeTheArea) {
  struct Recorder : dng_memory_allocator {
    std::unique_ptr<dng_memory_block> Allocate(size_t size) override {
      // No lock is needed, because a plain `dng_host` does its work on the calling thread.
      fSizes.push_back(size);
      return dng_memory_allocator::Allocate(size);
    }
    std::vector<size_t> fSizes;
  };
  struct Hungry : zv_pipe_stage {
    Hungry() : zv_pipe_stage({.fPlanes = 3, .fSupports32 = true, .fInPlace = false, .fMargin = {8, 8}}) {}
    void Prepare(const zv_stage_setup& setup) override {
      // Announces in `Prepare` exactly what `Process32` takes later, so the pipe can size the
      // scratch memory before the first tile.
      for (int piece = 0; piece < 3; ++piece) setup.fPipe.ReservePipeStageBuffer(100000);
    }
    void Process32(zv_pipe_worker& worker, zv_pipe_buffer_32&, zv_pipe_buffer_32&) override {
      for (int piece = 0; piece < 3; ++piece) worker.AcquirePipeStageBuffer(100000);
    }
  };
  Recorder allocator;
  dng_host host(&allocator);
  zv_pipe pipe("Test");
  for (int stage = 0; stage < 5; ++stage) pipe.Append<Hungry>();
  pipe.PrepareAndRun(host, {0, 0, 10000, 10000});
  // Five stages with 300000 bytes each would need 1500000 if each kept its own. Three blocks of at
  // most 409600 can't hold that, so the stages have to share their scratch memory; the area as
  // floats would take 1.2 billion bytes.
  EXPECT_THAT(allocator.fSizes, testing::AllOf(testing::SizeIs(3), testing::Each(testing::Le(409600))));
}

TEST(Pipe, IsPointwiseUntilAStageReadsAroundItsPixels) {
  struct Aligning : zv_pipe_stage {
    Aligning() : zv_pipe_stage(kAnything) {}
    dng_rect SrcArea(const dng_rect& area) const override {
      // Rounds outwards to even coordinates: 1, 3, 4, 5 becomes 0, 2, 4, 6. The stage thus reads
      // beyond its pixels without declaring a margin, and the pipe has to notice it from this
      // method.
      return {area.t & ~1, area.l & ~1, (area.b + 1) & ~1, (area.r + 1) & ~1};
    }
  };
  const auto pipeWith = [](auto append) {
    auto pipe = std::make_unique<zv_pipe>("Test");
    pipe->Append<Probe>(kAnything);
    append(*pipe);
    return pipe;
  };
  EXPECT_TRUE(pipeWith([](zv_pipe& pipe) { pipe.Append<Probe>(kAnything); })->IsPointwise());
  EXPECT_FALSE(pipeWith([](zv_pipe& pipe) {
                 zv_stage_traits wide = kAnything;
                 // A margin to the sides alone must already be enough.
                 wide.fMargin = {0, 1};
                 pipe.Append<Probe>(wide);
               })->IsPointwise());
  EXPECT_FALSE(pipeWith([](zv_pipe& pipe) { pipe.Append<Aligning>(); })->IsPointwise());
}

TEST(Pipe, RefusesWhatItCannotRun) {
  dng_host host;
  zv_pipe pipe("Test");
  for (size_t count = 0; count < zv_pipe::kMaxStages; ++count) pipe.Append<Probe>(zv_stage_traits{.fPlanes = 1});
  // The traits are ones that other tests run without trouble, so it is the number of stages that
  // is refused.
  EXPECT_RAISES(kErrorProgram, pipe.Append<Probe>(kAnything));
  // The stages that did fit name no sample form in their traits, just a plane count, and the pipe
  // must say so before it runs.
  EXPECT_RAISES(kErrorProgram, pipe.Prepare(host, {0, 0, 1, 1}));
}

TEST(Pipe, ReversesTilesReportsProgressAndRunsAgainAfterAFailure) {
  zv_default_sniffer sniffer;
  dng_host host(nullptr, &sniffer);
  std::vector<int32_t> lefts;
  std::vector<double> progress;
  zv_pipe pipe("Test", TileOrder::kReverse);
  Probe& probe = pipe.Append<Probe>(kAnything, [](auto&, auto&, auto&) { ThrowDngError(kErrorCancelled); });
  pipe.SetMaxTileSide(32);
  pipe.Prepare(host, {0, 0, 32, 128});
  EXPECT_RAISES(kErrorCancelled, pipe.Run(host, {0, 0, 32, 128}));

  // Replaces the look that throws, without preparing again: the failed run must leave the pipe fit
  // for another.
  probe.fLook = [&](auto&, auto&, const dng_rect& area) {
    lefts.push_back(area.l);
    progress.push_back(sniffer.Progress());
  };
  pipe.Run(host, {0, 0, 32, 128}, /*reportProgress=*/true);
  // Tiles of 32 columns over 128 make four, visited from the right.
  EXPECT_THAT(lefts, ElementsAre(96, 64, 32, 0));
  // Read inside the stage, so it shows the tiles finished before the current one: none of four at
  // first, three of four at the last.
  EXPECT_THAT(progress, ElementsAre(0, 0.25, 0.5, 0.75));
}

// As a striped save renders two stripes at once: every tile of both runs, and no thread index held by two at once.
TEST(Pipe, OverlappingRunsOnThreadsOfTheirOwnNeverShareAnIndex) {
  constexpr int32_t kSide = 64;
  const dng_rect upper(0, 0, 4 * kSide, 16 * kSide), lower(4 * kSide, 0, 8 * kSide, 16 * kSide);
  // How many threads hold each index at the moment; more than one would mean that two threads work
  // with the same worker's memory.
  std::array<std::atomic<int>, kMaxThreads> holders{};
  std::atomic<bool> shared = false;
  std::atomic<uint32_t> tooHigh = 0;
  std::atomic<int64_t> pixels = 0;
  zv_host host;
  zv_pipe pipe("Test");
  pipe.Append<Probe>(kAnything, [&](zv_pipe_worker& worker, auto&, const dng_rect& area) {
    // Zero can stand for no fault, because index 0 is below any number of threads.
    if (worker.Index() >= host.PerformAreaTaskThreads()) tooHigh = worker.Index();
    // The increment gives the old count, so anything but zero means that another thread holds this
    // index right now.
    if (holders.at(worker.Index())++ != 0) shared = true;
    // Keeps the index held for a while, so that a clash between the two runs has time to show.
    std::this_thread::sleep_for(std::chrono::microseconds(300));
    --holders.at(worker.Index());
    pixels += area.PixelCount();
  });
  pipe.SetMaxTileSide(kSide);
  pipe.AllowOverlappingRuns();
  // Prepared once for both halves together, since the two runs share this one preparation.
  pipe.Prepare(host, upper | lower);
  for (int round = 0; round < 3; ++round) {
    // Joins at the end of each round, so both runs are over before the next begins and before the
    // results are checked.
    std::jthread other([&] { pipe.Run(host, lower); });
    pipe.Run(host, upper);
  }
  EXPECT_FALSE(shared);
  EXPECT_EQ(tooHigh, 0u);
  // Each round covers 512 by 1024 pixels, both halves together; a tile lost or done twice in any
  // of the three would change the sum.
  EXPECT_EQ(pixels, 3 * (upper | lower).PixelCount());
}

TEST(ImageStages, EveryDepthPassesThroughEveryBufferOnManyThreads) {
  const dng_rect bounds(-7, 3, 290, 270);
  // Rounds to steps of 1/255, which every depth can hold: level k of 8 bits is exactly 257 * k in
  // 16 bits. Thus no conversion has an excuse to differ.
  const auto bytes = [](int row, int col, uint32_t plane) { return std::round(Noise(row, col, plane) * 255) / 255; };
  const Pixels expected(bounds, 2, bytes);
  zv_host host;
  for (const PixelType from : {kUint8, kUint16, kInt16, kFloat}) {
    const auto source = expected.ToImage(from);
    for (const PixelType to : {kUint8, kUint16, kInt16, kFloat}) {
      for (const Samples16 form : {Samples16::kUnsigned, Samples16::kSigned, Samples16::kNone}) {
        const auto result = host.Make_dng_image(bounds, 2, to);
        zv_pipe pipe("Test");
        AppendStage_GetImage(pipe, *source);
        pipe.Append<Probe>(zv_stage_traits{.fPlanes = 2, .fSupports16 = form, .fSupports32 = true});
        AppendStage_PutImage(pipe, *result, Dither::kOff);
        // A probe without a 16-bit form goes with float buffers, so the three forms cover every
        // kind of buffer between each pair of depths.
        pipe.PrepareAndRun(host, bounds, form == Samples16::kNone ? BufferType::k32 : BufferType::k16);
        EXPECT_LT(MaxDifference(Pixels(*result), expected), 1e-6);
      }
    }
  }
}

TEST(ImageStages, DitherKeepsTheMeanAndDoesNotDependOnTheTiles) {
  // Lies a quarter of the way between two 8-bit levels, so plain rounding would give 100
  // everywhere and miss the mean by 0.25.
  const auto source = ImageOf({0, 0, 128, 128}, 1, kUint16, Flat({100.25 / 255}));
  for (const BufferType type : {BufferType::k16, BufferType::k32}) {
    const auto dithered = [&](uint32_t tileSide) {
      dng_host host;
      const auto result = host.Make_dng_image(source->Bounds(), 1, kUint8);
      zv_pipe pipe("Test");
      AppendStage_GetImage(pipe, *source);
      AppendStage_PutImage(pipe, *result);
      pipe.SetMaxTileSide(tileSide);
      pipe.PrepareAndRun(host, result->Bounds(), type);
      return Pixels(*result);
    };
    const Pixels result = dithered(48);
    // Tiles of 48 don't divide the 128 evenly, so a pattern that started anew in each tile would
    // show here.
    EXPECT_EQ(result, dithered(128));
    // Within 0.51 of 100.5 there are just the levels 100 and 101; the mean below then asks for 101
    // at about a quarter of the pixels.
    EXPECT_LT(MaxDifference(result, Flat({100.5 / 255})), 0.51 / 255);
    EXPECT_NEAR(std::accumulate(result.samples.begin(), result.samples.end(), 0.0) * 255 / (128 * 128), 100.25, 0.02);
  }
}

// A sink that writes through the output curve must give what the curve's own stage before it gives, in either form
// of sample and at either depth, dithered or not.
TEST(ImageStages, APutThroughACurveWritesWhatTheCurveStageWouldHave) {
  const dng_rect bounds(-3, 5, 140, 301);
  const auto source = Pixels(bounds, 3, Noise).ToImage(kUint16);
  const auto curve = std::make_shared<const dng_1d_table>(dng_function_GammaEncode_1_8::Get());
  const auto levels = zv_stage_1d_table(curve, 3).PlainLevels16();
  zv_host host;
  for (const PixelType to : {kUint8, kUint16}) {
    for (const Samples16 form : {Samples16::kUnsigned, Samples16::kSigned}) {
      for (const Dither dither : {Dither::kOn, Dither::kOff}) {
        const auto written = [&](bool byStage) {
          const auto result = host.Make_dng_image(bounds, 3, to);
          zv_pipe pipe("Test");
          AppendStage_GetImage(pipe, *source);
          // Changes nothing, but settles whether signed or unsigned samples reach the curve or the
          // sink.
          pipe.Append<Probe>(zv_stage_traits{.fPlanes = 3, .fSupports16 = form});
          if (byStage) pipe.Append<zv_stage_1d_table>(curve, 3);
          auto& put = pipe.Append<zv_stage_put_image>(*result, dither);
          // Exactly one of the two branches applies the curve; with both it would be applied
          // twice. It has to be set before the pipe is prepared.
          if (!byStage) put.SetCurve(levels);
          pipe.PrepareAndRun(host, bounds, BufferType::k16);
          return Pixels(*result);
        };
        EXPECT_EQ(written(true), written(false)) << int(to) << ' ' << int(form) << ' ' << int(dither);
      }
    }
  }
}

TEST(ImageStages, PickAndJoinPlanesAndRepeatEdges) {
  const dng_rect bounds(0, 0, 9, 9);
  const auto colour = ImageOf(bounds, 3, kUint8, Flat({0, 0.2, 0.4}));
  const auto alpha = ImageOf(bounds, 1, kUint16, Noise);
  // Four pixels larger than the sources on every side, and filled with noise so that a plane left
  // unwritten is noticed.
  const auto joined = ImageOf(bounds.Padded(4), 4, kUint16, Noise);
  dng_host host;

  zv_pipe join("Test");
  AppendStage_GetTwoImages(join, *colour, *alpha);
  AppendStage_PutImage(join, *joined);
  join.PrepareAndRun(host, joined->Bounds());
  zv_pipe move("Test");
  // Runs after the join and replaces its first plane, the 0 of the colour, with the colour's
  // third, 0.4, which shows that it moves that one plane and leaves the others.
  AppendStage_GetImagePlane(move, *colour, 2);
  AppendStage_PutImagePlane(move, *joined, 0);
  move.PrepareAndRun(host, joined->Bounds());

  const auto expected = [](int row, int col, uint32_t plane) {
    // Outside the sources, the nearest edge pixel repeats: row -4 reads row 0 and column 12 reads
    // column 8. The colour is flat, so the alpha's noise is what tests this.
    return plane == 3 ? Noise(std::clamp(row, 0, 8), std::clamp(col, 0, 8), 0) : plane == 1 ? 0.2 : 0.4;
  };
  EXPECT_LT(MaxDifference(Pixels(*joined), expected), 1e-6);
}

}  // namespace
