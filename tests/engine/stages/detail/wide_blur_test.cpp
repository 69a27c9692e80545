#include "stages/detail/wide_blur.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "support/raises.h"

namespace {

/// The weight of exp(-(x / width)^2) over each pixel, from the centre out to 256 pixels, summing to 1 over both sides.
std::vector<double> TrimmedGaussian(double width) {
  constexpr int32_t kRadius = 256;
  const auto integral = [width](double x) { return std::erf(x / width); };
  std::vector<double> taps(kRadius + 1);
  for (int32_t k = 0; k <= kRadius; ++k) taps[k] = integral(k + 0.5) - integral(k - 0.5);
  const double total = integral(kRadius + 0.5) - integral(-kRadius - 0.5);
  for (double& tap : taps) tap /= total;
  return taps;
}

/// In dB, against a peak of 1, over the area.
double Psnr(const std::vector<double>& expected, const std::vector<float>& actual) {
  double squares = 0;
  for (size_t i = 0; i < expected.size(); ++i) squares += std::pow(expected[i] - actual[i], 2);
  return 10 * std::log10(static_cast<double>(expected.size()) / squares);
}

TEST(WideBlur, StaysWithin45DecibelsOfTheTrimmedGaussianAtEveryWidth) {
  // Squares of 0 and 1, whose edges show a blur's errors most, around an area off the grid of the cells: small squares
  // for the narrow blurs, and large ones, whose corner lies beside the area, for the wide ones.
  constexpr int32_t kSide = 48, kMargin = 600, kExtent = kSide + 2 * kMargin, kOffset = 1000;
  const dng_rect area(37, -101, 37 + kSide, -101 + kSide);
  const dng_rect source(area.t - kMargin, area.l - kMargin, area.b + kMargin, area.r + kMargin);

  for (const int32_t square : {37, 199}) {
    // +1 on the odd squares along a line, -1 on the even ones; a square is light where its row's and column's differ.
    const auto step = [square](int32_t at) { return (at + kOffset) / square % 2 ? 1 : -1; };
    for (const double width : {3.0, 8.0, 12.0, 32.0, 64.0, 65.0, 96.0, 256.0}) {
      const zv_wide_blur blur(width);
      ASSERT_LE(blur.Reach(), kMargin);
      std::vector<float> samples(size_t{kExtent} * kExtent);
      for (int32_t row = 0; row < kExtent; ++row) {
        for (int32_t col = 0; col < kExtent; ++col) {
          samples[size_t(row) * kExtent + col] = 0.5f - 0.5f * step(source.t + row) * step(source.l + col);
        }
      }
      zv_pipe_worker worker;
      blur.Apply(worker, {source, {samples.data(), kExtent}}, area);

      // The squares are separable, and so is the blur: a row's blurred steps times a column's.
      const std::vector<double> taps = TrimmedGaussian(width);
      const auto blurredStep = [&](int32_t at) {
        double sum = 0;
        for (int32_t k = -256; k <= 256; ++k) sum += taps[std::abs(k)] * step(at + k);
        return sum;
      };
      std::vector<double> expected;
      std::vector<float> actual;
      for (int32_t row = area.t; row < area.b; ++row) {
        for (int32_t col = area.l; col < area.r; ++col) {
          expected.push_back(0.5 - 0.5 * blurredStep(row) * blurredStep(col));
          actual.push_back(samples[size_t(row - source.t) * kExtent + (col - source.l)]);
        }
      }
      // Past a width of 64 the blur is the exact kernel's, closer than the cells come on the large squares.
      EXPECT_GT(Psnr(expected, actual), width > 64 ? 60 : 45) << square << ", " << width;
    }
  }
  EXPECT_RAISES(kErrorProgram, zv_wide_blur(-1));
  EXPECT_RAISES(kErrorProgram, zv_wide_blur(NAN));
}

// A width of 64 still blurs cells of 16 pixels, whose kernel of 11 taps a side needs 13 cells of margin; past it the
// exact kernel works on the pixels and needs its own taps and 2 more.
TEST(WideBlur, ReachesAsFarAsItsCellsOrItsTaps) {
  const std::pair<double, int32_t> reaches[] = {{64, 208}, {65, 156}};
  for (const auto& [width, reach] : reaches) EXPECT_EQ(zv_wide_blur(width).Reach(), reach) << width;
}

}  // namespace
