/*
 * Checks the kernels that convert, fill, interleave, measure and add up buffers, on small inputs
 * whose results can be worked out by hand or by a scalar formula beside the call. The kernels are
 * reached through global tables of functions. Tests that walk the processor's levels set the suite
 * up anew for each level and put the usual setup back at the end, as the tables are shared with
 * the other tests. Fillers after the output catch writes beyond the requested length.
 */
#include <cstring>
#include <numeric>

#include "engine/kernels/expect.h"
#include "kernels/buffer/arithmetic.h"
#include "kernels/buffer/conversion.h"
#include "kernels/buffer/fill.h"
#include "kernels/buffer/interleave.h"
#include "kernels/buffer/statistics.h"
#include "kernels/kernel_setup.h"

namespace test {
namespace {

using testing::ElementsAre;

const ConversionKernels& Convert() { return gConversionKernels; }

// Takes all 256 bytes along four routes, one for each plane of back: through signed levels,
// through signed levels and floats, through floats and levels, and through levels and floats. The
// buffers in between are reused, so a route must be finished before the next one overwrites them.
TEST(ConversionKernels, EveryByteSurvivesTheWayThroughTheWiderForms) {
  constexpr AreaSize kSize{1, 256};
  Samples<uint8_t> bytes(kSize), back(kSize, 4);
  Samples<int16_t> signedLevels(kSize);
  Samples<uint16_t> levels(kSize);
  Samples<float> floats(kSize);
  bytes.Set([](int, int x) { return x & 255; });

  Convert().Convert8ToS16(bytes, signedLevels, kSize, 1);
  // The factor 257 spreads bytes over the full 16-bit range: 0 becomes -32768, and 255 becomes
  // 65535 - 32768 = 32767.
  EXPECT_TRUE(Holds(signedLevels, [](int, int x) { return x * 257 - 32768; }));
  Convert().ConvertS16To8(signedLevels, back.From(0), kSize, 1);
  Convert().ConvertS16To32(signedLevels, floats, kSize, 1, 65535);
  Convert().Convert32To8(floats, back.From(1), kSize, 1, 255);

  Convert().Convert8To32(bytes, floats, kSize, 1, 255);
  Convert().Convert32To16(floats, levels, kSize, 1, 65535);
  Convert().Convert16To8(levels, back.From(2), kSize, 1);
  Convert().Convert8To16(bytes, levels, kSize, 1);
  Convert().Convert16To32(levels, floats, kSize, 1, 65535);
  Convert().Convert32To8(floats, back.From(3), kSize, 1, 255);
  EXPECT_TRUE(HoldsPixels(back, [](int, int x) { return std::array{x, x, x, x}; }));
}

// A half gives 0.5 * 255 = 127.5, which becomes 128, and 0.5 * 65535 = 32767.5, which becomes
// 32768 and is stored as the signed 0. Infinity lands on the upper end and NaN on the lower one.
TEST(ConversionKernels, FloatsAreRoundedAndClamped) {
  const struct {
    float fValue;
    double fByte, fSigned, fPinned;
  } kCases[] = {{0.5f, 128, 0, 0.5},       {1, 255, 32767, 1},    {1.2f, 255, 32767, 1},
                {INFINITY, 255, 32767, 1}, {-0.1f, 0, -32768, 0}, {kNaN, 0, -32768, 0}};
  for (const auto& c : kCases) {
    Samples<float> floats(kPatch, 1, c.fValue);
    Samples<uint8_t> bytes(kPatch);
    Samples<int16_t> levels(kPatch);
    Convert().Convert32To8(floats, bytes, kPatch, 1, 255);
    Convert().Convert32ToS16(floats, levels, kPatch, 1, 65535);
    // Comes last because it changes the floats in place, and both conversions above need the
    // values as given.
    Convert().PinToUnitRange32(floats, kPatch, 1);
    EXPECT_TRUE(IsFlat(bytes, {c.fByte}));
    EXPECT_TRUE(IsFlat(levels, {c.fSigned}));
    EXPECT_TRUE(IsFlat(floats, {c.fPinned}));
  }
}

// The 16-bit levels lie in the upper half of the float row's own memory. Float i ends at byte 4i +
// 4 and the next unread level starts at byte 1400 + 2(i + 1), so writing from front to back never
// overtakes the reading; at the last float both are 2800. The way back writes 2 bytes for every 4
// read. A range of 1 keeps the numbers as they are, from 60000 to 60699.
TEST(ConversionKernels, RowsConvertInPlace) {
  constexpr uint32_t kCols = 700;
  std::vector<float> row(kCols);
  std::vector<uint16_t> levels(kCols);
  std::iota(levels.begin(), levels.end(), 60000);
  auto* start = reinterpret_cast<uint16_t*>(row.data());
  std::memcpy(start + kCols, levels.data(), kCols * 2);

  Convert().Convert16To32({start + kCols}, {row.data()}, {1, kCols}, 1, 1);
  EXPECT_THAT(row, testing::ElementsAreArray(levels));
  Convert().Convert32To16({row.data()}, {start}, {1, kCols}, 1, 1);
  EXPECT_EQ(std::memcmp(start, levels.data(), kCols * 2), 0);
}

// The noise depends on the position in the picture alone, through offsets and a mask: row 0 with
// offset -3 reads table row -3 & 15 = 13. The noise is a fraction of 65536 added before rounding
// down. Level 32768 gives 32768 * 255 / 65536 = 127.5, so it becomes 128 where the noise is 32768
// or more, else 127.
TEST(ConversionKernels, DitherIsFixedToThePicture) {
  auto table = Random<uint16_t>(1, 2, {16, 16});
  const DitherPattern dither{table, 15, -3, 11};
  const auto noise = [&](int y, int x) { return table((y - 3) & 15, (x + 11) & 15); };
  auto levels = Random<uint16_t>();
  auto floats = Random<float>();
  Samples<uint8_t> bytes(kPatch);

  Convert().Dither16To8(levels, bytes, kPatch, 1, dither);
  EXPECT_TRUE(Holds(bytes, [&](int y, int x) { return (levels(y, x) * 255 + noise(y, x)) / 65536; }));
  Convert().Dither32To8(floats, bytes, kPatch, 1, 255, dither);
  EXPECT_TRUE(Holds(bytes, [&](int y, int x) { return std::floor(floats(y, x) * 255.0 + noise(y, x) / 65536.0); }));
}

// For these inputs the expansion doubles levels up to 16383 and gives one less than double from
// 16384 on, so 32768 reaches 65535 and does not overflow. With true the result is signed, hence
// the toggle before comparing. On the way back 32767 becomes 16383, not 16384, while both ends
// return exactly.
TEST(ConversionKernels, HalfRangeKeepsBothEnds) {
  std::array<uint16_t, 5> row{0, 16383, 16384, 32767, 32768};
  Convert().ExpandHalfRange16({row.data()}, {1, 5}, 1, true);
  Convert().ToggleSigned16({row.data()}, {1, 5}, 1);
  EXPECT_THAT(row, ElementsAre(0, 32766, 32767, 65533, 65535));
  Convert().ReduceToHalfRange16({row.data()}, {1, 5}, 1, false);
  EXPECT_THAT(row, ElementsAre(0, 16383, 16383, 32767, 32768));
}

TEST(FillKernels, AnySingleDifferenceEndsAConstantArea) {
  Samples<uint16_t> plane({3, 5}, 1, 9);
  for (int y = 0; y < 3; ++y) gFillKernels.Fill16({plane[0].Row(y), 5}, 0x1234);
  EXPECT_TRUE(gFillKernels.AllEqual16(plane, plane.Size(), 0x1234));
  // The same two bytes in the other order must not pass as equal.
  EXPECT_FALSE(gFillKernels.AllEqual16(plane, plane.Size(), 0x3412));
  // An area without columns counts as constant, whatever the value asked for.
  EXPECT_TRUE(gFillKernels.AllEqual16(plane, {3, 0}, 1));
  // Changes one bit in the high byte of one sample at a time, and changes it back so that the next
  // round again has a single difference.
  Visit(plane.Size(), [&](int y, int x) {
    plane(y, x) ^= 0x100;
    EXPECT_FALSE(gFillKernels.AllEqual16(plane, plane.Size(), 0x1234));
    plane(y, x) ^= 0x100;
  });

  // The two zeros are equal as floats but differ in the sign bit, and the test for a constant goes
  // by bits.
  const float zeros[] = {0.0f, -0.0f};
  EXPECT_FALSE(gFillKernels.AreaIsConstant32(PlaneView<const float>{zeros}.As<const uint32_t>(), {1, 2}, 0));
}

TEST(InterleaveKernels, PixelsFollowEachOther) {
  const uint16_t a[] = {1, 2}, b[] = {3, 4}, c[] = {5, 6};
  std::array<uint16_t, 8> pixels{};
  gInterleaveKernels.Interleave4x16({a, b, c, a}, pixels.data(), 2);
  EXPECT_THAT(pixels, ElementsAre(1, 3, 5, 1, 2, 4, 6, 2));

  auto planes = Random<uint16_t>(3, 1, {1, 37});
  Samples<uint16_t> back(planes.Size(), 3);
  std::vector<uint16_t> row(3 * 37);
  gInterleaveKernels.Interleave3x16(planes.Rows<3, const uint16_t>(), row.data(), 37);
  EXPECT_EQ(row[3 * 20 + 2], planes(0, 20, 2));
  gInterleaveKernels.Deinterleave3x16(row.data(), back.Rows<3>(), 37);
  EXPECT_TRUE(SameImage(back, planes));
}

// The table-driven check of the vector forms reaches 13 pixels of three planes, fewer than one vector takes.
template <typename T>
void ExpectInterleavingAtEveryLength() {
  // Walks the lengths 0 to 100. The filler 7 right after the last pixel must survive the
  // interleaving, and the planes taken apart must still be zero from count on.
  constexpr uint32_t kLongest = 100;
  auto planes = Random<T>(3, 2, {1, kLongest});
  for (uint32_t count = 0; count <= kLongest; ++count) {
    std::vector<T> row(3 * kLongest + 1, 7);
    if constexpr (sizeof(T) == 1) {
      gInterleaveKernels.Interleave3x8(planes.template Rows<3, const T>(), row.data(), count);
    } else {
      gInterleaveKernels.Interleave3x16(planes.template Rows<3, const T>(), row.data(), count);
    }
    for (uint32_t i = 0; i < 3 * count; ++i) ASSERT_EQ(row[i], planes(0, int(i / 3), int(i % 3))) << count;
    ASSERT_EQ(row[3 * count], 7) << count;

    Samples<T> back(planes.Size(), 3);
    if constexpr (sizeof(T) == 1) {
      gInterleaveKernels.Deinterleave3x8(row.data(), back.template Rows<3>(), count);
    } else {
      gInterleaveKernels.Deinterleave3x16(row.data(), back.template Rows<3>(), count);
    }
    for (uint32_t x = 0; x < kLongest; ++x) {
      for (int k = 0; k < 3; ++k) ASSERT_EQ(back(0, int(x), k), x < count ? planes(0, int(x), k) : T{}) << count;
    }
  }
}

TEST(InterleaveKernels, EveryLevelInterleavesRowsLongerThanAVector) {
  // Level 0 is set up with false and the others with true, up to the highest level that the
  // processor reports.
  for (int32_t level = 0; level <= int32_t(ProcessorKernelLevel()); ++level) {
    SCOPED_TRACE(level);
    SetupKernelSuite(level > 0, level);
    ExpectInterleavingAtEveryLength<uint8_t>();
    ExpectInterleavingAtEveryLength<uint16_t>();
  }
  SetupKernelSuite(true);
}

// A display curve ends in its high bytes: looked up in a table of those bytes, every pixel is the one that packing the
// curve's levels gives. Lengths around a block, at every level, both with signed samples and with levels.
TEST(InterleaveKernels, MappedPixelsTakeTheirBytesFromTheTable) {
  constexpr uint32_t kLongest = 40;
  auto planes = Random<uint16_t>(3, 3, {1, kLongest});
  std::vector<uint8_t> highBytes(65536), shuffled(65536);
  // One table holds the high byte, so mapping must agree with plain packing. The entries of the
  // other change with the low byte: level 0 gives 11, level 1 gives 48 and level 256 gives 11
  // again. A lookup that dropped the low byte would fail there.
  for (size_t level = 0; level < highBytes.size(); ++level) {
    highBytes[level] = static_cast<uint8_t>(level >> 8);
    shuffled[level] = static_cast<uint8_t>(level * 37 + 11);
  }
  for (int32_t level = 0; level <= int32_t(ProcessorKernelLevel()); ++level) {
    SCOPED_TRACE(level);
    SetupKernelSuite(level > 0, level);
    for (const uint16_t flip : {uint16_t{0}, uint16_t{0x8000}}) {
      for (uint32_t count = 0; count <= kLongest; ++count) {
        std::vector<uint8_t> packed(4 * kLongest + 1, 7), mapped(packed), reordered(packed);
        const auto rgb = planes.Rows<3, const uint16_t>();
        gInterleaveKernels.PackBGRA16(rgb, flip, packed.data(), count);
        gInterleaveKernels.PackBGRA16Mapped(rgb, flip, highBytes.data(), mapped.data(), count);
        ASSERT_EQ(mapped, packed) << count << ' ' << flip;

        gInterleaveKernels.PackBGRA16Mapped(rgb, flip, shuffled.data(), reordered.data(), count);
        for (uint32_t x = 0; x < count; ++x) {
          // The flip is applied to the sample before the lookup. Pixels come out as blue, green,
          // red and an opaque 255, so plane 2 goes first.
          const auto entry = [&](int plane) { return shuffled[uint16_t(planes(0, int(x), plane) ^ flip)]; };
          ASSERT_THAT(std::span(reordered).subspan(4 * x, 4), ElementsAre(entry(2), entry(1), entry(0), 255)) << x;
        }
        ASSERT_EQ(reordered[4 * count], 7) << count;
      }
    }
  }
  SetupKernelSuite(true);
}

TEST(StatisticsKernels, MaximaAreUnsignedAndFollowTheSteps) {
  // Starting at index 4 with a step of -2, the call sees 0x7FFFFFFF, 0x80000000 and 1. A signed
  // comparison would choose the first, and a wrong step would meet 0xFFFFFFFF.
  const uint32_t words[] = {1, 0xFFFFFFFF, 0x80000000, 0xFFFFFFFF, 0x7FFFFFFF, 0xFFFFFFFF};
  EXPECT_EQ(gStatisticsKernels.MaxValue32(words + 4, {{1, 1, 3}, {0, 0, -2}}), 0x80000000);
  const uint8_t bytes[] = {1, 2, 255, 200, 4};
  // Two rows three bytes apart hold 1, 2 and 200, 4; the 255 between them is not part of the area.
  // An empty area gives 0.
  EXPECT_EQ(gStatisticsKernels.MaxValue8(bytes, {{2, 1, 2}, {3, 0, 1}}), 200u);
  EXPECT_EQ(gStatisticsKernels.MaxValue8(bytes, {{2, 0, 2}, {3, 0, 1}}), 0u);
}

// Rows start three levels apart, so the area holds 7, 65535, 7 and 0 and leaves out the 1. The
// second pass adds to the counts of the first, which doubles them.
TEST(StatisticsKernels, HistogramsAccumulate) {
  const uint16_t levels[] = {7, 65535, 1, 7, 0};
  std::vector<int32_t> counts(65536);
  for (int pass = 0; pass < 2; ++pass)
    gStatisticsKernels.Histogram16({levels, 3}, {2, 2}, std::span(counts).first<65536>());
  EXPECT_THAT((std::array{counts[0], counts[1], counts[7], counts[65535]}), ElementsAre(2, 0, 4, 2));
}

TEST(StatisticsKernels, ZeroSamplesAreFound) {
  Samples<int16_t> src({7, 7}, 1, 5), other({7, 7}), dst({7, 7});
  // Zeros fill rows and columns 2 to 4, and of those nine only (3, 4), (4, 3) and (4, 4) are
  // expected in the mask.
  Visit({3, 3}, [&](int y, int x) { src(y + 2, x + 2) = 0; });
  gStatisticsKernels.NearZeroMask16(src, dst, src.Size(), 2);
  EXPECT_TRUE(Holds(dst, [&](int y, int x) { return src(y, x) == 0 && y + x >= 7; }));

  // Position (3, 3) is zero in src, so a value there in one image is not enough. At (6, 6) src
  // holds 5, and -1 counts as not zero.
  other(3, 3) = 1;
  EXPECT_FALSE(gStatisticsKernels.AnyBothNonZero16(src, other, src.Size()));
  other(6, 6) = -1;
  EXPECT_TRUE(gStatisticsKernels.AnyBothNonZero16(src, other, src.Size()));
}

// Follows one value through the kernels: 0.75 + 0.75 = 1.5, then 1.5 - 6 * 0.75 = -3, plus 1 is
// -2, times 0.75 is -1.5. The weighted sum 1.5 - 4.5 = -3 is clamped to -1. The NaN of the second
// plane ends at 1 when clamped, unlike in PinToUnitRange32, where it becomes 0.
TEST(ArithmeticKernels, ClampOnlyWhenAsked) {
  auto a = Flat<float, 2>({0.75f, kNaN});
  Samples<float> sum(kPatch);
  gArithmeticKernels.AddPlanes32(a, a, sum, kPatch, false);
  EXPECT_TRUE(IsFlat(sum, {1.5}));
  gArithmeticKernels.AddScaledPlane32(-6, a, sum, kPatch);
  gArithmeticKernels.AddConstant32(1, sum, kPatch, false);
  gArithmeticKernels.MultiplyPlane32(a, sum, kPatch, false);
  EXPECT_TRUE(IsFlat(sum, {-1.5}));
  gArithmeticKernels.WeightedSumPlanes32(2, a, 3, sum, sum, kPatch, true);
  EXPECT_TRUE(IsFlat(sum, {-1}));
  gArithmeticKernels.ScalePlane32(1, a[1], sum, kPatch, true);
  EXPECT_TRUE(IsFlat(sum, {1}));
}

}  // namespace
}  // namespace test
