/*
 * Checks the kernels that copy three-dimensional areas of samples between memory layouts, with or
 * without a flip of the sign bit. Each layout in the table gives the counts and the steps of both
 * sides; a plain triple loop works out the expected destination, and the whole buffers are
 * compared, gaps included. The kernels come from the global gAreaKernels, so the suite must be set
 * up before they are called.
 */
#include <gtest/gtest.h>

#include <bit>
#include <limits>
#include <random>
#include <vector>

#include "foundation/image/area_kernels.h"
#include "foundation/image/pixel_type.h"
#include "kernels/kernel_setup.h"

namespace test {
namespace {

// The three counts and steps pair up by index. The index that stands for planes differs between
// layouts, so nothing may rely on the last one being the planes.
struct CopyCase {
  const char* fName;
  AreaCounts fCounts;
  std::array<ptrdiff_t, 3> fSrcSteps, fDstSteps;
};

/// The last sample that an area reaches, plus one.
size_t Extent(const AreaCounts& counts, const std::array<ptrdiff_t, 3>& steps) {
  size_t extent = 1;
  // An axis with no samples adds nothing, so even the empty layout gets a buffer. For counts {3,
  // 17, 3} and steps {60, 3, 1} the extent is 1 + 120 + 48 + 2 = 171.
  for (size_t k = 0; k < 3; ++k) extent += counts[k] == 0 ? 0 : (counts[k] - 1) * size_t(steps[k]);
  return extent;
}

/// What `convert` makes of random samples, against `map` applied to each sample where it lies.
template <typename T>
void ExpectMapped(AreaKernels::Convert<T, T> convert, const CopyCase& c, T (*map)(T)) {
  std::vector<T> src(Extent(c.fCounts, c.fSrcSteps));
  std::minstd_rand random(5);
  for (T& sample : src) sample = static_cast<T>(random());
  // A copy that went through float arithmetic could turn a signalling NaN into a quiet one;
  // compared as integers, the changed bit shows.
  if constexpr (sizeof(T) == 4) src[0] = std::bit_cast<uint32_t>(std::numeric_limits<float>::signaling_NaN());
  const size_t dstSize = Extent(c.fCounts, c.fDstSteps) + 16;
  // The filler makes a stray write visible in the gaps between samples and in the 16 samples after
  // the last one.
  std::vector<T> actual(dstSize, 0x5A), expected(dstSize, 0x5A);
  for (size_t r = 0; r < c.fCounts[0]; ++r) {
    for (size_t x = 0; x < c.fCounts[1]; ++x) {
      for (size_t p = 0; p < c.fCounts[2]; ++p) {
        const auto at = [&](const std::array<ptrdiff_t, 3>& s) { return r * s[0] + x * s[1] + p * s[2]; };
        expected[at(c.fDstSteps)] = map(src[at(c.fSrcSteps)]);
      }
    }
  }
  convert({src.data(), c.fSrcSteps}, {actual.data(), c.fDstSteps}, c.fCounts);
  EXPECT_EQ(actual, expected) << c.fName << ", " << sizeof(T) * 8 << " bits";
}

template <typename T>
void ExpectPlainCopy(AreaKernels::Convert<T, T> copy, const CopyCase& c) {
  ExpectMapped<T>(copy, c, [](T sample) { return sample; });
}

// The layouts that the copies tell apart, each beside a near one that they must leave to the strided copy.
constexpr CopyCase kCases[] = {
    {"nothing", {0, 5, 3}, {60, 3, 1}, {60, 3, 1}},
    {"interleaved rows", {3, 17, 3}, {60, 3, 1}, {64, 3, 1}},
    {"interleaved pixels apart", {3, 17, 3}, {80, 4, 1}, {70, 3, 1}},
    {"split, 15 pixels", {2, 15, 3}, {48, 3, 1}, {15, 1, 4096}},
    {"split, 16 pixels", {2, 16, 3}, {48, 3, 1}, {16, 1, 4096}},
    {"split, odd plane step", {2, 16, 3}, {48, 3, 1}, {16, 1, 4100}},
    {"merged", {2, 40, 3}, {40, 1, 512}, {120, 3, 1}},
    {"merged, planes in the middle", {2, 3, 40}, {40, 512, 1}, {120, 1, 3}},
    {"split, planes in the middle", {2, 3, 40}, {120, 1, 3}, {40, 512, 1}},
    {"four planes merged", {2, 24, 4}, {24, 1, 256}, {96, 4, 1}},
    {"four planes split", {2, 24, 4}, {96, 4, 1}, {24, 1, 256}},
    {"rows of planes", {3, 21, 3}, {72, 1, 24}, {66, 1, 22}},
    {"rows of planes, columns innermost", {3, 3, 21}, {72, 24, 1}, {66, 22, 1}},
    {"one plane in rows", {3, 21, 1}, {24, 1, 500}, {22, 1, 7}},
};

TEST(AreaCopies, GiveThePlainCopyInEveryLayout) {
  // The setup outlives the test, so it is called again with true for the tests that follow.
  SetupKernelSuite(false);
  for (const CopyCase& c : kCases) {
    ExpectPlainCopy<uint8_t>(gAreaKernels.CopyPlanes8, c);
    ExpectPlainCopy<uint16_t>(gAreaKernels.CopyPlanes16, c);
    ExpectMapped<uint16_t>(gAreaKernels.FlipSign16, c, [](uint16_t sample) { return uint16_t(sample ^ kSignBit16); });
    ExpectPlainCopy<uint32_t>(gAreaKernels.CopyPlanes32, c);
  }
  SetupKernelSuite(true);
}

// An unsigned image read into the signed buffers of a pipe, and back.
TEST(AreaCopies, FlipTheSignBitInEveryLayout) {
  // Flipping the top bit takes level 0 to -32768 and 65535 to 32767 when read as signed, and a
  // second flip undoes it, so one kernel serves both directions.
  for (const CopyCase& c : kCases) {
    ExpectMapped<uint16_t>(gAreaKernels.FlipSign16, c, [](uint16_t sample) { return uint16_t(sample ^ 0x8000); });
  }
}

}  // namespace
}  // namespace test
