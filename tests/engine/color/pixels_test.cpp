/*
 * Checks a color engine's pixel handling, from repacking between layouts through planar buffers to
 * whole transforms. The layout tests convert bytes through `Repacked` and compare them exactly.
 * The `Apply` fixture holds one engine, one picture and one sRGB to Display P3 transform; its
 * `Through` packs the picture, applies a transform and brings the result back to tight 8-bit RGB,
 * so that runs in different layouts can be compared. The later tests cover dither noise that lasts
 * between calls, worker threads short of stack, and curve and matrix records extracted from
 * transforms, which are recomputed by hand or run through a row routine.
 */
#include <pthread.h>

#include <alloca.h>
#include <functional>
#include <numeric>
#include <thread>
#include <tuple>

#include "color/routines/routine_table.h"
#include "color/routines/samples.h"
#include "color/steps/matrix_steps.h"
#include "color/steps/table_step.h"
#include "color/transforms/engine_transform.h"
#include "colors.h"
#include "foundation/color/color_space.h"

namespace test {
namespace {

using enum HuxLayout;
using Words = std::vector<uint16_t>;

// An empty result means that the engine refused the pair of layouts, so a caller can test for
// refusal with `empty()`. The pixel count comes from the source size alone, and bytes beyond the
// last whole pixel are ignored.
Bytes Repacked(const Bytes& pixels, HuxLayout from, HuxLayout to, HuxDitherNoise* noise = nullptr) {
  const size_t count = pixels.size() / HuxBytesPerPixel(from);
  Bytes result(count * HuxBytesPerPixel(to));
  return HuxConvertLayout(pixels.data(), result.data(), count, from, to, {noise}) ? result : Bytes();
}

// Takes the words in the machine's own byte order, the same order in which the engine's 16-bit
// samples lie in a `Bytes` buffer.
Bytes AsPixels(const Words& words) {
  return {reinterpret_cast<const uint8_t*>(words.data()),
          reinterpret_cast<const uint8_t*>(words.data() + words.size())};
}

// Each family goes from its 8-bit layout to a wider one and back, and must return the same bytes.
// This holds only if widening keeps the 256 levels apart and narrowing undoes it exactly.
TEST(Layouts, BytesSurviveEveryWiderLayout) {
  const std::pair<HuxLayout, std::vector<HuxLayout>> families[] = {
      {kRGB8Tight, {kRGB8, kRGB16, kRGBFull16, kRGBFloat, kRGBRecord}},
      {kGray8Inverted, {kGray16, kGrayFloat, kGrayRecord}},
      {kLab8Tight, {kLab16, kLabRecord, kLegacyLabRecord}},
      {kInk8, {kCMYK16, kInkRecord}},
      {kThree8Tight, {kThree16, kThreeRecord}},
      {ChannelSetLayout(7, HuxDepth::k8), {ChannelSetLayout(7, HuxDepth::k16), HuxLayout{FourCC("CS0B")}}},
      {ChannelSetLayout(15, HuxDepth::k8), {HuxLayout{FourCC("FCLR")}, HuxLayout{FourCC("CS13")}}}};
  for (const auto& [narrow, wider] : families) {
    Bytes pixels(3000 * HuxBytesPerPixel(narrow));
    // The values wrap after 255. With three bytes to a pixel, 3 and 256 share no factor, so over
    // 3000 pixels each channel meets all 256 values.
    std::iota(pixels.begin(), pixels.end(), 0);
    for (const HuxLayout wide : wider)
      EXPECT_EQ(Repacked(Repacked(pixels, narrow, wide), wide, narrow), pixels) << std::hex << uint32_t(wide);
  }
  // A record's samples run to 65535, so a byte is multiplied by 257: 128 becomes 32896, or 0x8080.
  // The fourth word has no Lab sample to hold and is 0.
  EXPECT_EQ(Repacked({255, 128, 0}, kLab8Tight, kLabRecord), AsPixels({65535, 0x8080, 0, 0}));
  // Ink bytes are inverted and rescaled to a top of 32768: 255 becomes 0, and 0 becomes 32768.
  EXPECT_EQ(Repacked({255, 0, 0, 0}, kInk8, kCMYK16), AsPixels({0, 32768, 32768, 32768}));
  // Layouts of different color families are not converted into each other, even where both hold
  // three 8-bit channels.
  EXPECT_TRUE(Repacked({0, 1, 2, 3}, kRGB8, kThree8).empty());
  // With a count of zero there is nothing to reach, so null pointers are accepted here, unlike in
  // the next test.
  EXPECT_TRUE(HuxConvertLayout(nullptr, nullptr, 0, kRGB8, kRGB8, {}));
}

// A missing buffer is refused before any pixel is read or written: by a copy, a direct conversion or one in two steps.
TEST(Layouts, RefuseAMissingBuffer) {
  alignas(8) uint8_t bytes[64] = {};
  for (const auto& [from, to] : {std::pair(kRGB8, kRGB8), {kRGB16, kRGB8}, {kRGBFull16, kRGB8}, {kRGB8Tight, kRGB16}}) {
    for (const bool srcMissing : {false, true}) {
      SCOPED_TRACE(testing::Message() << std::hex << uint32_t(from) << " to " << uint32_t(to) << srcMissing);
      // Only a `HuxException` passes. A plain return, whether true or false, runs into
      // `ADD_FAILURE`, and an exception of another type escapes the handler and fails the test.
      try {
        HuxConvertLayout(srcMissing ? nullptr : bytes, srcMissing ? bytes : nullptr, 2, from, to, {});
        ADD_FAILURE() << "converted";
      } catch (const HuxException& e) {
        EXPECT_EQ(e.Result(), HuxResult::kBadParameter);
      }
    }
  }
}

// 16-bit samples count 32768 as full scale. Level 10000 is 77.82 in 8 bits; plain rounding would
// give 78 everywhere and miss the mean by 0.18, far over the 0.02 allowed. Level 64 is 0.498 of a
// step and 32704 lies as far below the top, and noise must not move even one of their pixels off 0
// or 255. Level 40000 is beyond full scale and is clipped to 255.
TEST(Layouts, DitherKeepsTheMeanAndTheExtremes) {
  for (const auto& [level, mean] :
       {std::pair<uint16_t, double>(64, 0), {10000, 10000 * 255.0 / 32768}, {32704, 255}, {40000, 255}}) {
    HuxDitherNoise noise(1);
    const Bytes bytes = Repacked(AsPixels(Words(10000, level)), kGray16, kGray8, &noise);
    EXPECT_NEAR(std::accumulate(bytes.begin(), bytes.end(), 0.0) / 10000, mean, level == 10000 ? 0.02 : 0);
  }
}

TEST(Layouts, LeaveTheWidePaddingOfTheirDestinationAsItWas) {
  constexpr uint8_t kMark = 0xA5;
  // Whether the padding becomes 0. Three tight 16-bit samples have none to leave.
  const std::tuple<HuxLayout, HuxLayout, bool> cases[] = {
      {kRGB16, kRGB8, true},           {kRGBFloat, kThree8, true},
      {kRGB8, kRGB16, false},          {kRGB16, kRGBFloat, false},
      {kRGB8, kRGBFloat, false},       {kRGBFloat, kRGB16, false},
      {kGray8, kRGB16, false},         {kGray16, kRGB16, false},
      {kXYZ16, kXYZFloat, false},      {kXYZFloat, kXYZ16, false},
      {kRGBFull16, kRGB16, false},     {kRGB16, kRGBFull16, false},
      {kRGB8Tight, kRGBFull16, false}, {ChannelSetLayout(3, HuxDepth::k16), kRGB16, true}};
  for (const auto& entry : cases) {
    SCOPED_TRACE(&entry - cases);
    const auto& [from, to, isCleared] = entry;
    constexpr size_t kCount = 3;
    // The source's padding holds 0x20 as well. A padding sample copied across would therefore show
    // up, being neither 0 nor the mark.
    const Bytes pixels(kCount * HuxBytesPerPixel(from), 0x20);
    Bytes result(kCount * HuxBytesPerPixel(to), kMark);
    ASSERT_TRUE(HuxConvertLayout(pixels.data(), result.data(), kCount, from, to, {}));
    // The padding is the first slot of a pixel, so its width is the pixel's size divided by its
    // slots. Only that slot is compared below; the color samples after it are not looked at.
    const size_t sampleBytes = HuxBytesPerPixel(to) / InfoOfLayout(to).fSlots;
    for (size_t i = 0; i < result.size(); i += HuxBytesPerPixel(to)) {
      EXPECT_EQ(Bytes(result.begin() + i, result.begin() + i + sampleBytes), Bytes(sampleBytes, isCleared ? 0 : kMark));
    }
  }
}

// Scatters one packed pixel into planes, compares the raw words, then gathers it back and expects
// the same pixel. The values are chosen to survive both roundings.
TEST(Planes, EveryEncodingGoesThereAndBack) {
  using enum HuxSpace;
  struct Case {
    HuxSpace space;
    uint32_t sampleBytes, flags;
    // The first word is padding and the other three are the channels. For Lab and RGB the top is
    // 32768, while XYZ goes on above it: 65280 is 255 * 256 and becomes the byte 255.
    std::array<uint16_t, 4> packed;
    // What each plane's memory holds afterwards, read as a little-endian 32-bit word. In the first
    // row 16384 scales to 0x8000, which byte-swapped is 0x0080, and 1 scales to 2, swapped 0x0200.
    // Encodings that pack the channels into one word fill the first plane and leave the others 0.
    std::array<uint32_t, 3> planes;
  };
  const Case cases[] = {
      {kRGB, 2, kHuxFullRange16 | kHuxByteSwapped, {0, 32768, 16384, 1}, {0xFFFF, 0x0080, 0x0200}},
      {kRGB, 2, kHuxPacked565, {0, 32768, 0, 0}, {0xF800}},
      {kRGB, 2, kHuxPacked555 | kHuxReversedWord, {0, 32768, 32768, 0}, {0x03FF}},
      {kLab, 2, kHuxSignedAB, {0, 32768, 16384, 0}, {32768, 0, 0xC000}},
      {kLab, 2, kHuxSignedAB | kHuxFullRange16, {0, 32768, 16384, 100}, {65535, 0, 0x8000 + 200}},
      {kLab, 2, kHuxLabL65280, {0, 32768, 16384, 0}, {65280, 32768, 0}},
      {kLab, 2, kHuxLabFullRange, {0, 32768, 16384, 32640}, {65535, 32896, 65535}},
      {kLab, 4, kHuxPacked10, {0, 32768, 16384, 32}, {1023 << 20 | 512 << 10 | 1}},
      {kXYZ, 4, kHuxPacked10 | kHuxReversedWord, {0, 65472, 32768, 0}, {512 << 10 | 1023}},
      {kXYZ, 1, 0, {0, 65280, 32768, 0}, {255, 128, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(&c - cases);
    std::array<uint32_t, 3> planes{};
    HuxBufferDesc buffer = {kPlanar, c.space, 3, c.sampleBytes, c.flags};
    // Each plane gets a zeroed 32-bit word of its own, so a sample written too wide or into the
    // wrong plane changes the comparison.
    for (size_t i = 0; i < 3; ++i) buffer.fPlaneEntry[i].fBase = reinterpret_cast<uint8_t*>(&planes[i]);
    const HuxLayout layout = HuxLayoutOfDescription(buffer);
    ASSERT_TRUE(HuxScatterPlanes(&c.packed, layout, buffer, 1, 1));
    EXPECT_EQ(planes, c.planes);
    // Starting from 9 shows that gathering writes the padding word too, since 0 is expected there.
    std::array<uint16_t, 4> packed = {9, 9, 9, 9};
    ASSERT_TRUE(HuxGatherPlanes(buffer, &packed, layout, 1, 1));
    EXPECT_EQ(packed, c.packed);

    // The two flags give L different ranges and exclude each other. Together they are refused
    // whatever the color space, and for the rows that are not Lab as well.
    buffer.fFlags |= kHuxLabL65280 | kHuxLabFullRange;
    EXPECT_FALSE(HuxGatherPlanes(buffer, &packed, layout, 1, 1));
  }
}

// Shares an engine, a picture of 10500 pixels and a ready transform among the tests below;
// googletest builds a new fixture for each test, so options set on the engine stay with that
// fixture's engine.
class Apply : public testing::Test {
 protected:
  static constexpr uint32_t kRows = 7, kCols = 1500;

  HuxTransformRef Make(const dng_color_space& src, const dng_color_space& dst, HuxOptionList options = {}) {
    return Value(HuxMakeTransform(fEngine, Value(HuxOpenProfile(fEngine, src.ICCProfile())),
                                  Value(HuxOpenProfile(fEngine, dst.ICCProfile())), RenderingIntent::kRelative,
                                  options));
  }

  /// Converts the picture from and to these layouts, `shift` bytes off alignment, and gives the result as bytes.
  Bytes Through(const HuxTransformRef& transform, HuxLayout from, HuxLayout to, size_t shift = 0,
                HuxOptionList options = {}) {
    Bytes src = Repacked(fPicture, kRGB8Tight, from), dst(kRows * kCols * HuxBytesPerPixel(to) + shift);
    // Moves the pixels `shift` bytes into the buffer; the destination was made that much longer to
    // match. The leading bytes are skipped again when the result is repacked.
    src.insert(src.begin(), shift, 0);
    EXPECT_EQ(HuxApplyTransform(fEngine, transform, HuxBufferDesc::Packed(from, &src[shift]),
                                HuxBufferDesc::Packed(to, &dst[shift]), kRows, kCols, options),
              HuxResult::kOK);
    return Repacked({dst.begin() + shift, dst.end()}, to, kRGB8Tight);
  }

  // The largest difference between two bytes at the same place. The walk ends with `a`, so `b`
  // must be at least as long. The subtraction is done in int and cannot wrap.
  static int MaxDifference(const Bytes& a, const Bytes& b) {
    return std::transform_reduce(
        a.begin(), a.end(), b.begin(), 0, [](int x, int y) { return std::max(x, y); },
        [](int x, int y) { return std::abs(x - y); });
  }

  /// Noise, and below it runs of every length.
  static Bytes MakePicture() {
    Bytes picture;
    for (const double value : RandomColors(3, kRows * kCols)) picture.push_back(RoundTo<uint8_t>(value * 255));
    // In the second half a pixel copies the one before it unless its index is a multiple of 1 + i
    // / 700. Over bytes 15750 to 31499 that divisor grows from 23 to 45, so the runs lengthen
    // towards the end. All three channels of a pixel use the same index, i / 3.
    for (size_t i = picture.size() / 2; i < picture.size(); ++i) {
      if (i / 3 % (1 + i / 700) != 0) picture[i] = picture[i - 3];
    }
    return picture;
  }

  // Must stay ahead of `fTransform`, whose initializer calls `Make` on this engine. Members are
  // destroyed in reverse, so the transform also goes first.
  HuxGlobals fEngine;
  Bytes fPicture = MakePicture();
  HuxTransformRef fTransform = Make(dng_space_sRGB::Get(), dng_space_DisplayP3::Get());
};

// The reference is made without the run-length shortcut and on one thread. The default path, free
// to use both, must match it bit for bit in the same layouts; other layouts may differ by one
// 8-bit level from rounding.
TEST_F(Apply, GivesOnePictureForAnyLayoutsAndThreads) {
  const HuxTransformRef plain =
      Make(dng_space_sRGB::Get(), dng_space_DisplayP3::Get(), {{HuxOptionTag::kRunLength, 0}});
  const Bytes expected = Through(plain, kRGB16, kRGB16, 0, {{HuxOptionTag::kMultiProcessing, 0}});
  // Guards against a transform that does nothing: if the picture came through nearly unchanged,
  // the comparisons below would prove little.
  ASSERT_GT(MaxDifference(expected, fPicture), 50);
  EXPECT_EQ(Through(fTransform, kRGB16, kRGB16), expected);

  // Reaches the same destination by way of Rec. 2020. The first half may carry values over range,
  // so the space in between does not have to clip them.
  const HuxTransformRef detour = Value(HuxConcatTransforms(
      fEngine, Make(dng_space_sRGB::Get(), dng_space_Rec2020::Get(), {{HuxOptionTag::kOverRange, 1}}),
      Make(dng_space_Rec2020::Get(), dng_space_DisplayP3::Get())));
  for (const HuxLayout from : {kRGB8Tight, kRGB8, kRGBFull16, kRGBFloat}) {
    for (const HuxLayout to : {kRGB8Tight, kRGBRecord, kRGBFloat}) {
      // A shift of one byte puts 16-bit and float samples at odd addresses. Packed buffers must
      // work there, whereas a planar one is reported as misaligned.
      EXPECT_LE(MaxDifference(Through(fTransform, from, to, 1), expected), 1);
      EXPECT_LE(MaxDifference(Through(detour, from, to), expected), 1);
    }
  }
}

TEST_F(Apply, ServesManyThreadsAtOnce) {
  const Bytes expected = Through(fTransform, kRGB8, kRGB8);
  // Declared after `expected`, so the threads are joined, as `std::jthread` does on destruction,
  // before the bytes that they compare with go away.
  std::vector<std::jthread> threads;
  for (int i = 0; i < 4; ++i) {
    threads.emplace_back([&] {
      EXPECT_EQ(Through(Make(dng_space_sRGB::Get(), dng_space_DisplayP3::Get()), kRGB8, kRGB8), expected);
      // Runs dithered beside the exact comparisons to disturb them if state were shared. Its
      // pixels are not compared; `Through` still expects the call to succeed.
      Through(Make(dng_space_sRGB::Get(), dng_space_ProPhoto::Get()), kRGB8, kRGB8, 0, {{HuxOptionTag::kDither, 1}});
    });
  }
}

// A transform made before the switch must go on working after it and give identical pixels with
// either routine, so the plain and vector grid code have to agree exactly.
TEST_F(Apply, SwitchesItsRoutinesWhileTransformsLive) {
  const HuxTransformRef grid = Value(HuxMakeTransform(
      fEngine, Value(HuxOpenProfile(fEngine, TabulatedSRGB(4.3))),
      Value(HuxOpenProfile(fEngine, dng_space_DisplayP3::Get().ICCProfile())), RenderingIntent::kRelative));
  const Bytes expected = Through(grid, kRGB16, kRGB16);
  // `HuxRoutines()` takes no engine, so the choice reaches beyond this fixture. The order matters:
  // the loop ends with the vector routine in place.
  for (const uint32_t optimized : {0u, 1u}) {
    EXPECT_EQ(HuxSetOption(fEngine, {HuxOptionTag::kOptimizedRoutines, optimized}), HuxResult::kOK);
    EXPECT_EQ(HuxRoutines().RunGrid, optimized ? &HuxRunGridVector : &HuxRunGrid);
    EXPECT_EQ(Through(grid, kRGB16, kRGB16), expected);
  }
}

TEST(Dither, GoesOnFromOneConversionToTheNextUntilItIsRestarted) {
  using enum HuxOptionTag;
  struct Engine {
    /// Dithered, on this thread.
    Bytes Convert(size_t count, HuxOptionList options = {}) {
      // Level 10000 falls between two 8-bit levels, so the noise decides each byte and the output
      // shows which part of the noise was used.
      const Words grey(count, 10000);
      Bytes bytes(count);
      EXPECT_EQ(HuxApplyTransform(fEngine, fTransform, HuxBufferDesc::Packed(kGray16, grey.data()),
                                  HuxBufferDesc::Packed(kGray8, bytes.data()), 1, count, options),
                HuxResult::kOK);
      return bytes;
    }

    // Multiprocessing is off so that the noise is drawn in pixel order by the calling thread. This
    // must precede the two members below, which are made from it.
    HuxGlobals fEngine{{}, {{kDither, 1}, {kMultiProcessing, 0}}};
    HuxProfileRef fGray = Value(HuxOpenProfile(fEngine, dng_space_GrayGamma22::Get().ICCProfile()));
    HuxTransformRef fTransform = Value(HuxMakeTransform(fEngine, fGray, fGray, RenderingIntent::kRelative));
  };
  const Bytes whole = Engine().Convert(1000);
  // If all the bytes were alike, dither would be off and the comparisons below would hold without
  // testing it.
  ASSERT_NE(whole, Bytes(1000, whole[0]));

  // A new engine starts from the same noise as the one before, so 400 and then 600 pixels must
  // join up to the 1000 made in one call.
  Engine halves;
  Bytes first = halves.Convert(400), second = halves.Convert(600);
  first.insert(first.end(), second.begin(), second.end());
  EXPECT_EQ(first, whole);
  // The first restart comes after 1000 pixels and the second after 400; both must go back to the
  // very beginning of the noise.
  for (int i = 0; i < 2; ++i)
    EXPECT_EQ(halves.Convert(400, {{kRestartDither, 1}}), Bytes(whole.begin(), whole.begin() + 400));
}

// Carries the arguments through the single pointer of a pthread start routine. The thread writes
// `hadRoom`, and the creator may read it only after joining.
struct LittleStackJob {
  const std::function<void(uint32_t)>* task;
  uint32_t piece;
  size_t left;
  bool hadRoom = false;
};

// Uses up the thread's stack until about `left` bytes remain, then runs the task. The task has to
// be called from this very frame, because `alloca` memory is given back when the function returns.
void* RunOnLittleStack(void* argument) {
  LittleStackJob& job = *static_cast<LittleStackJob*>(argument);
  pthread_attr_t attributes;
  void* lowest = nullptr;
  size_t size = 0;
  pthread_getattr_np(pthread_self(), &attributes);
  // Gives the lowest address of the stack. As the stack grows downwards, the distance from the
  // current frame to that address is what is still free.
  pthread_attr_getstack(&attributes, &lowest, &size);
  pthread_attr_destroy(&attributes);
  // A sanitiser may keep a large part of a thread's stack for itself, above the first frame.
  const size_t below = reinterpret_cast<uintptr_t>(__builtin_frame_address(0)) - reinterpret_cast<uintptr_t>(lowest);
  // Also keeps `below - job.left` from wrapping around, as both are unsigned.
  job.hadRoom = below > job.left;
  if (!job.hadRoom) return nullptr;
  // With 8,000,000 bytes free and 20,000 to leave, this takes 7,980,000. The write through a
  // volatile pointer keeps the compiler from dropping the allocation.
  volatile char* spent = static_cast<char*>(alloca(below - job.left));
  spent[0] = 0;
  (*job.task)(job.piece);
  return nullptr;
}

/// Runs each task on a thread of its own, with so many bytes of its stack left when the task begins.
HuxTaskRunner OnLittleStacks(size_t left) {
  // Has the shape of the engine's task runner, but joins each thread before it starts the next.
  // That also keeps `job`, a local of the loop, alive for as long as its thread uses it. A failed
  // assertion returns from the runner and leaves the remaining pieces undone.
  return [left](uint32_t count, const std::function<void(uint32_t)>& task) {
    for (uint32_t piece = 0; piece < count; ++piece) {
      LittleStackJob job = {&task, piece, left};
      pthread_attr_t attributes;
      pthread_attr_init(&attributes);
      // A fixed 8 MiB, so that the room does not depend on the system's default.
      pthread_attr_setstacksize(&attributes, 8 << 20);
      pthread_t thread;
      ASSERT_EQ(pthread_create(&thread, &attributes, RunOnLittleStack, &job), 0);
      pthread_join(thread, nullptr);
      pthread_attr_destroy(&attributes);
      ASSERT_TRUE(job.hadRoom);
    }
  };
}

TEST(Workers, FailWhereTooLittleOfTheirStackIsLeft) {
  // With one processor the engine converts on the caller's thread alone, whose stack it does not check.
  if (HuxGlobals({}, {{HuxOptionTag::kMaxThreads, 2}}).WorkerLimit() < 2) GTEST_SKIP() << "the machine has one core";
  constexpr uint32_t kRows = 8, kCols = 300;
  const Bytes picture = Repacked(Bytes(kRows * kCols * 3, 100), kRGB8Tight, kRGB16);
  // Builds a new engine for each call, since the task runner is part of its configuration, and
  // returns the result code instead of expecting success.
  const auto convert = [&](HuxConfig config, Bytes& result, bool isConcatenated = false) {
    HuxGlobals engine(std::move(config), {{HuxOptionTag::kMaxThreads, 4}});
    const auto open = [&](const dng_color_space& space) { return Value(HuxOpenProfile(engine, space.ICCProfile())); };
    const auto make = [&](const dng_color_space& src, const dng_color_space& dst) {
      return Value(HuxMakeTransform(engine, open(src), open(dst), RenderingIntent::kRelative));
    };
    // The pixels between the two take more room than the destination's, and so a buffer of the concatenation's own.
    const HuxTransformRef transform =
        isConcatenated ? Value(HuxConcatTransforms(engine, make(dng_space_sRGB::Get(), dng_space_Rec2020::Get()),
                                                   make(dng_space_Rec2020::Get(), dng_space_ProPhoto::Get())))
                       : make(dng_space_sRGB::Get(), dng_space_ProPhoto::Get());
    // Clears what an earlier call left, so that a match with `expected` can only come from this
    // conversion.
    result.assign(kRows * kCols * 4, 0);
    return HuxApplyTransform(engine, transform, HuxBufferDesc::Packed(kRGB16, picture.data()),
                             HuxBufferDesc::Packed(kRGB8, result.data()), kRows, kCols);
  };
  Bytes expected, result;
  ASSERT_EQ(convert({}, expected), HuxResult::kOK);
  // 256 KiB is enough for a worker, and the pixels must equal those from the default runner.
  EXPECT_EQ(convert({.fRunTasks = OnLittleStacks(256 << 10)}, result), HuxResult::kOK);
  EXPECT_EQ(result, expected);
  // The conversion would take more than twice as much.
  EXPECT_EQ(convert({.fRunTasks = OnLittleStacks(20000)}, result), HuxResult::kStackFull);

  // Where a buffer is made before any transform checks the stack: a concatenation's, and a repacking's by way of
  // another layout. Either buffer alone takes more than is left.
  EXPECT_EQ(convert({.fRunTasks = OnLittleStacks(256 << 10)}, result, true), HuxResult::kOK);
  EXPECT_EQ(convert({.fRunTasks = OnLittleStacks(8000)}, result, true), HuxResult::kStackFull);
  Bytes repacked(kRows * kCols * 16);
  HuxResult repacking = HuxResult::kOK;
  OnLittleStacks(8000)(1, [&](uint32_t) {
    // Made inside the task, and so on the thread with the little stack instead of on the test's
    // own.
    const HuxWorkerStack stack;
    // The failure is turned into a value here, since an exception that left a thread's start
    // routine would end the program.
    repacking = HuxResultOf([&] {
      HuxConvertLayout(picture.data(), repacked.data(), kRows * kCols, kRGB8Tight, kRGB16, {nullptr, &stack});
    });
  });
  EXPECT_EQ(repacking, HuxResult::kStackFull);
}

// Takes pure P3 green to sRGB, where red becomes about -0.51, and back again in the same buffer.
// Were the negative red clipped halfway, the second pass could not return to 0 and 1. The two
// directions must therefore run in this order.
TEST_F(Apply, CarriesColorsOverRange) {
  std::array<float, 4> green = {0, 0, 1, 0};
  for (const auto& [src, dst] : {std::pair(&dng_space_DisplayP3::Get(), &dng_space_sRGB::Get()),
                                 {&dng_space_sRGB::Get(), &dng_space_DisplayP3::Get()}}) {
    Make(*src, *dst, {{HuxOptionTag::kOverRange, 1}})->ConvertPixels(&green, kRGBFloat, &green, kRGBFloat, 1);
    if (dst == &dng_space_sRGB::Get()) {
      EXPECT_NEAR(green[1], -0.51, 0.01);
    }
  }
  EXPECT_NEAR(green[1], 0, 2e-3);
  EXPECT_NEAR(green[2], 1, 2e-3);
}

TEST_F(Apply, ReportsBuffersThatItCannotReach) {
  alignas(8) uint8_t bytes[32] = {};
  // The source is kept valid, so the result depends on the destination alone.
  const auto resultOf = [&](const HuxBufferDesc& dst) {
    return HuxApplyTransform(fEngine, fTransform, HuxBufferDesc::Packed(kRGB8, bytes), dst, 1, 1);
  };
  EXPECT_EQ(resultOf(HuxBufferDesc::Packed(kCMYK8, bytes)), HuxResult::kUnsupportedLayout);
  EXPECT_EQ(resultOf(HuxBufferDesc::Packed(HuxLayout{1}, bytes)), HuxResult::kUnsupportedLayout);
  // Two channels do not make an RGB buffer.
  EXPECT_EQ(resultOf({kPlanar, HuxSpace::kRGB, 2, 2}), HuxResult::kUnsupportedLayout);
  EXPECT_EQ(resultOf({kPlanar, HuxSpace::kGray, 1, 2, 0, {{{bytes + 1}}}}), HuxResult::kMisaligned);
  // Buffers without memory, refused before a pixel is read or written. Planes that one word fills need only the first.
  const auto planes = [&](uint32_t sampleBytes, std::array<uint8_t*, 3> bases, uint32_t flags = 0) {
    // A base left out of the braces is null, so `planes(1, {})` describes three planes without
    // memory.
    HuxBufferDesc buffer = {kPlanar, HuxSpace::kRGB, 3, sampleBytes, flags};
    for (size_t i = 0; i < 3; ++i) buffer.fPlaneEntry[i].fBase = bases[i];
    return buffer;
  };
  const HuxBufferDesc missingPlane = planes(2, {bytes, bytes + 8, nullptr});
  const std::tuple<HuxBufferDesc, HuxBufferDesc, HuxResult> missing[] = {
      {HuxBufferDesc::Packed(kRGB8, nullptr), HuxBufferDesc::Packed(kRGB16, bytes), HuxResult::kBadParameter},
      {HuxBufferDesc::Packed(kRGB16, nullptr), HuxBufferDesc::Packed(kRGB16, bytes), HuxResult::kBadParameter},
      {HuxBufferDesc::Packed(kRGBFull16, nullptr), HuxBufferDesc::Packed(kRGB16, bytes), HuxResult::kBadParameter},
      {HuxBufferDesc::Packed(kRGB8, bytes), HuxBufferDesc::Packed(kRGB16, nullptr), HuxResult::kBadParameter},
      {HuxBufferDesc::Packed(kRGB8, bytes), HuxBufferDesc::Packed(kRGBFloat, nullptr), HuxResult::kBadParameter},
      {planes(1, {}), HuxBufferDesc::Packed(kRGB8, bytes), HuxResult::kBadParameter},
      {missingPlane, HuxBufferDesc::Packed(kRGB8, bytes), HuxResult::kBadParameter},
      {HuxBufferDesc::Packed(kRGB8, bytes), missingPlane, HuxResult::kBadParameter},
      {HuxBufferDesc::Packed(kRGB8, bytes), planes(4, {}), HuxResult::kBadParameter},
      {HuxBufferDesc::Packed(kRGB8, bytes), planes(2, {bytes + 8, nullptr, nullptr}, kHuxPacked565), HuxResult::kOK},
  };
  for (const auto& entry : missing) {
    const auto& [src, dst, result] = entry;
    EXPECT_EQ(HuxApplyTransform(fEngine, fTransform, src, dst, 1, 1), result) << "row " << &entry - missing;
  }
  // The first transform ends in RGB and the second begins in gray, so they cannot be joined.
  EXPECT_EQ(HuxConcatTransforms(fEngine, fTransform, Make(dng_space_Gray_Linear::Get(), dng_space_sRGB::Get())).fResult,
            HuxResult::kBadConcatenation);
}

// Recomputes the picture from the extracted record with plain integer arithmetic and allows one
// level of difference from the engine, both for a direct transform and for one joined at XYZ.
TEST_F(Apply, ExtractedCurvesAndMatrixGiveTheSameColors) {
  const HuxProfileRef xyz = Value(HuxGetBuiltinProfile(fEngine, HuxBuiltin::kFlatXYZ));
  const auto open = [&](const dng_color_space& space) { return Value(HuxOpenProfile(fEngine, space.ICCProfile())); };
  const auto make = [&](const HuxProfileRef& src, const HuxProfileRef& dst) {
    return Value(HuxMakeTransform(fEngine, src, dst, RenderingIntent::kRelative));
  };
  const HuxTransformRef viaXYZ =
      ConcatTransforms(make(open(dng_space_sRGB::Get()), xyz), make(xyz, open(dng_space_DisplayP3::Get())));

  const Bytes expected = Through(fTransform, kRGB8, kRGB8);
  for (const HuxTransformRef& transform : {fTransform, viaXYZ}) {
    const auto record = transform->ExtractRGBToRGB();
    ASSERT_TRUE(record);
    // Only one transform's own tables have 16-bit levels between those of its 8-bit ones.
    const auto& tables = record->fOutput;
    bool isWidened = true;
    // Walks three tables of 4097 entries with one index: i / 4097 is the channel and i % 4097 the
    // entry. A 16-bit entry that is merely widened equals its 8-bit one times 257.
    for (size_t i = 0; i < 3 * tables.f8[0].size(); ++i)
      isWidened &= tables.f16[i / 4097][i % 4097] == tables.f8[i / 4097][i % 4097] * 257;
    EXPECT_EQ(isWidened, transform == viaXYZ);
    Bytes result;
    for (size_t i = 0; i < fPicture.size(); ++i) {
      // Half of 1 << 16, so that the shift below rounds to nearest: a sum worth 2.5 is 163840, and
      // with 32768 added it shifts down to 3.
      int32_t sum = 1 << 15;
      // Byte i belongs to output channel i % 3, and i / 3 * 3 is where its pixel starts. For i = 7
      // that is channel 1, fed by bytes 6, 7 and 8.
      for (size_t k = 0; k < 3; ++k) sum += record->fMatrix[i % 3][k] * record->fInput[k][fPicture[i / 3 * 3 + k]];
      // Colors outside the destination give sums below 0 or above the last entry, so the index is
      // clamped to the table's 4097 entries.
      result.push_back(record->fOutput.f8[i % 3][std::clamp(sum >> 16, 0, 4096)]);
    }
    EXPECT_LE(MaxDifference(result, expected), 1);
  }
  // Its destination is RGB, so there is no form that ends in XYZ to extract.
  EXPECT_FALSE(fTransform->ExtractRGBToXYZ());
}

TEST(Extraction, TakesNoMatrixWithAnOffset) {
  using enum HuxSpace;
  HuxGlobals engine;
  // Builds the chain by hand: curves on an RGB side, none on an XYZ side, and the matrix between.
  // The offset is the fourth column of the first row only, and even that must make each extraction
  // return null.
  const auto make = [&](HuxSpace src, HuxSpace dst, double offset) {
    ICCStepChain chain;
    const auto curves = [&](double gamma) {
      for (uint32_t c = 0; c < 3; ++c) chain.Append(MakeGammaTableStep(c, gamma, {}));
    };
    if (src == kRGB) curves(2.2);
    chain.Append(MakeMatrixStep({{{0.5, 0.1, 0, offset}, {0, 0.6, 0.1, 0}, {0.1, 0, 0.7, 0}}}, false));
    if (dst == kRGB) curves(1 / 2.2);
    return HuxEngineTransform::Make(engine, {{src}, {dst}}, std::move(chain));
  };
  for (const double offset : {0.0, 0.01}) {
    SCOPED_TRACE(offset);
    const bool isLinear = offset == 0;
    EXPECT_EQ(make(kXYZ, kRGB, offset)->ExtractXYZToRGB() != nullptr, isLinear);
    // The record holds no offsets to take the matrix's.
    EXPECT_EQ(make(kXYZ, kRGB, offset)->ExtractXYZToRGBFloat() != nullptr, isLinear);
    EXPECT_EQ(make(kRGB, kXYZ, offset)->ExtractRGBToXYZ() != nullptr, isLinear);
    EXPECT_EQ(make(kRGB, kRGB, offset)->ExtractRGBToRGB() != nullptr, isLinear);
  }
}

TEST_F(Apply, CurvesOfLongTablesKeepTheirMatrixForm) {
  const HuxProfileRef sRGB = Value(HuxOpenProfile(fEngine, dng_space_sRGB::Get().ICCProfile())),
                      longCurves = Value(HuxOpenProfile(fEngine, TabulatedCurvesRGB(4096)));
  for (const auto& [src, dst] : {std::pair(sRGB, longCurves), {longCurves, sRGB}}) {
    const HuxTransformRef general = Value(HuxMakeTransform(fEngine, src, dst, RenderingIntent::kRelative));
    const auto record = general->ExtractRGBToRGB();
    ASSERT_TRUE(record);
    const Bytes pixels = Repacked(fPicture, kRGB8Tight, kRGB8);
    Bytes byRecord(pixels.size()), prepared(pixels.size());
    // Runs the matrix routine straight on the extracted record. The prepared transform must give
    // the same bytes, which ties it to the matrix form although one profile's curves are tables of
    // 4096 entries. Pixels are four bytes here, hence the division.
    HuxRoutines().RowMatrixRGBtoRGB(pixels.data(), byRecord.data(), pixels.size() / 4, *record);
    Value(HuxPrepareTransform(fEngine, general, {}))
        ->ConvertPixels(pixels.data(), kRGB8, prepared.data(), kRGB8, pixels.size() / 4);
    EXPECT_EQ(prepared, byRecord);
    // A power curve without a linear toe rises steeply out of black, between the output tables' first entries.
    EXPECT_LE(MaxDifference(Repacked(prepared, kRGB8, kRGB8Tight), Through(general, kRGB8, kRGB8)), 2);
  }
}

}  // namespace
}  // namespace test
