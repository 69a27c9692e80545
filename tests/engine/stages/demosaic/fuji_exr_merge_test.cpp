#include "stages/demosaic/fuji_exr_merge.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

#include "../../negative/samples.h"
#include "foundation/host/engine_host.h"
#include "negative/engine_negative.h"

namespace {

using test::Samples;
using Picture = std::function<double(int32_t row, int32_t col, uint32_t colour)>;

constexpr dng_point kHalf(48, 56);

/// The colour of a site of the merged mosaic: red and blue where row and column agree modulo 4, red in the first two
/// rows of the cell; green at the other sites, where row + column is even.
uint32_t ColourAt(int32_t r, int32_t c) {
  if (((r - c) & 3) != 0) return 1;
  return (r & 3) < 2 ? 0 : 2;
}

/// The two lattices that an EXR sensor records of a picture of twice their size: the odd rows and columns, then the
/// even ones.
std::unique_ptr<dng_image> Lattices(dng_host& host, const Picture& picture) {
  return Samples::MakeImage(host, kHalf, 2, PixelType::kUint16, [&](int32_t a, int32_t b, uint32_t plane) {
    const int32_t r = 2 * a + (plane == 0 ? 1 : 0);
    const int32_t c = 2 * b + (plane == 0 ? 1 : 0);
    return std::round(picture(r, c, ColourAt(r, c)) * 65535);
  });
}

std::unique_ptr<dng_image> Merged(dng_host& host, const Picture& picture) {
  const auto src = Lattices(host, picture);
  auto dst = host.Make_dng_image(dng_rect::OfSize(kHalf.v * 2, kHalf.h * 2), 3, PixelType::kUint16);
  const auto negative = zv_negative::Make(host);
  FujiMergeEXR_HR(host, *negative, *src, *dst);
  return dst;
}

/// Over the interior, where the edges' repetition does not reach.
double PSNR(const dng_image& image, const Picture& picture) {
  const Samples samples(image);
  constexpr int32_t kMargin = 8;
  double squares = 0;
  int count = 0;
  for (int32_t r = kMargin; r < int32_t(image.Height()) - kMargin; ++r) {
    for (int32_t c = kMargin; c < int32_t(image.Width()) - kMargin; ++c) {
      for (uint32_t k = 0; k < 3; ++k) {
        const double e = samples(r, c, k) / 65535 - picture(r, c, k);
        squares += e * e;
        ++count;
      }
    }
  }
  return 10 * std::log10(count / squares);
}

TEST(FujiMergeEXR, KeepsAFlatColourFlat) {
  zv_host host;
  const Picture flat = [](int32_t, int32_t, uint32_t k) { return std::array{0.25, 0.5, 0.4}[k]; };
  const auto merged = Merged(host, flat);
  const Samples out(*merged);
  EXPECT_LE(out.LargestDifferenceFrom([&](int32_t r, int32_t c, uint32_t k) { return flat(r, c, k) * 65535; }), 40);
}

TEST(FujiMergeEXR, RebuildsAPictureFromItsTwoLattices) {
  zv_host host;
  // Fine detail, the same in all colours, over a slow change of hue.
  const Picture picture = [](int32_t r, int32_t c, uint32_t k) {
    return 0.35 + 0.05 * k * r / (2 * kHalf.v) + 0.2 * std::sin(c / 2.5) * std::cos(r / 3.0);
  };
  const auto merged = Merged(host, picture);
  // Each lattice alone, doubled by the nearest neighbour, as a floor that the merge must clear.
  const Samples lattices(*Lattices(host, picture));
  const auto nearest = [&](int32_t r, int32_t c, uint32_t k) {
    // The nearest site of colour k in the lattice of the same parity.
    for (int32_t d = 0; d < 8; ++d) {
      for (int32_t dr = -d; dr <= d; ++dr) {
        for (int32_t dc = -d; dc <= d; ++dc) {
          const int32_t rr = r + dr;
          const int32_t cc = c + dc;
          if (rr < 0 || cc < 0 || rr >= 2 * kHalf.v || cc >= 2 * kHalf.h || ((rr + cc) & 1) != 0) continue;
          if (ColourAt(rr, cc) != k) continue;
          return lattices(rr / 2, cc / 2, (rr & 1) == 1 ? 0 : 1) / 65535;
        }
      }
    }
    return 0.0;
  };
  const auto naive =
      Samples::MakeImage(host, {2 * kHalf.v, 2 * kHalf.h}, 3, PixelType::kUint16,
                         [&](int32_t r, int32_t c, uint32_t k) { return std::round(nearest(r, c, k) * 65535); });
  const double quality = PSNR(*merged, picture);
  EXPECT_GT(quality, 30);
  EXPECT_GT(quality, PSNR(*naive, picture) + 3) << quality;
}

}  // namespace
