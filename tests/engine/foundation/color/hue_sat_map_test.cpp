/*
 * Exercises the table that shifts hue and scales saturation and value, both as a container and
 * through the reference kernel that applies it to pixels. MapOf fills a map from a rule,
 * UniformMap gives it one entry throughout, and Apply sends a single pixel through the kernel.
 * Expected colours are worked out by hand or follow from symmetry.
 */
#include "foundation/color/hue_sat_map.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <vector>

#include "foundation/color/gamma.h"
#include "foundation/math/table_1d.h"
#include "foundation/routines/reference_kernels.h"
#include "support/raises.h"

namespace {

using Delta = dng_hue_sat_map::HSBModify;
using RGB = std::array<float, 3>;

template <class Rule>
dng_hue_sat_map MapOf(uint32_t hues, uint32_t sats, uint32_t vals, Rule rule) {
  dng_hue_sat_map map;
  map.SetDivisions(hues, sats, vals);
  for (uint32_t i = 0; i < hues * sats * vals; ++i) {
    // Saturation runs fastest, then hue, then value: with 6 hues and 3 saturations, entry 20 is
    // saturation 2, hue 0, value 1.
    const uint32_t sat = i % sats, hue = i / sats % hues, val = i / sats / hues;
    map.SetDelta(hue, sat, val, rule(hue, sat, val));
  }
  return map;
}

dng_hue_sat_map UniformMap(Delta delta, uint32_t vals = 1) {
  return MapOf(6, 3, vals, [delta](auto...) { return delta; });
}

RGB Apply(const dng_hue_sat_map& map, RGB pixel, const dng_1d_table* encode = nullptr,
          const dng_1d_table* decode = nullptr) {
  auto& [r, g, b] = pixel;
  // Source and destination are the same planes, so the kernel has to cope with working in place.
  gReferenceKernels.ApplyHueSatTable({&r, &g, &b}, {&r, &g, &b}, 1, map, encode, decode);
  return pixel;
}

void ExpectNear(RGB actual, RGB expected) {
  for (int k = 0; k < 3; ++k) EXPECT_NEAR(actual[k], expected[k], 1e-4) << "channel " << k;
}

TEST(HueSatMap, GreysKeepTheirBrightness) {
  dng_hue_sat_map map;
  // A value count of 0 still leaves one layer, addressed as value 0.
  map.SetDivisions(2, 3, 0);
  map.SetDelta(0, 1, 0, {5, 1.2F, 0.9F});
  map.SetDelta(1, 0, 0, {7, 1, 0.5F});
  map.SetDelta(1, 1, 0, {9, 2, 2});
  // An entry at saturation 0 is stored with a value scale of 1 whatever is passed. If it was never
  // set, it takes hue shift and saturation scale from its neighbour at saturation 1, as hue 0
  // does; once set, the neighbour no longer overwrites it.
  EXPECT_EQ(map.GetDelta(0, 0, 0), Delta(5, 1.2F, 1));
  EXPECT_EQ(map.GetDelta(1, 0, 0), Delta(7, 1, 1));
  EXPECT_RAISES(kErrorProgram, map.GetDelta(2, 0, 0));
  // 65536 * 65536 entries is 2^32, one more than 32 bits can count.
  EXPECT_RAISES(kErrorOverflow, map.SetDivisions(1 << 16, 1 << 16));
}

TEST(HueSatMap, BlendsWithoutTouchingItsInputs) {
  const dng_hue_sat_map a = UniformMap({8, 1, 2}), b = UniformMap({0, 3, 1});
  // The weight belongs to the first map: 0.25 * 8 + 0.75 * 0 = 2 for the hue, and 0.25 * 1 + 0.75
  // * 3 = 2.5 for the saturation.
  EXPECT_EQ(dng_hue_sat_map::Interpolate(a, b, 0.25), UniformMap({2, 2.5F, 1.25F}));
  EXPECT_EQ(dng_hue_sat_map::Interpolate(a, {}, 1.5), UniformMap({8, 1, 2}));
  EXPECT_RAISES(kErrorProgram, dng_hue_sat_map::Interpolate(a, UniformMap({}, 2), 0.5));
}

TEST(HueSatMap, AThirdOfATurnRotatesTheChannelsOfEveryColour) {
  std::mt19937 random(1);
  std::vector<float> r(1000), g(1000), b(1000);
  // Tenths from 0 to 1 make equal channels, black and full saturation frequent, which random reals
  // would hardly hit.
  for (auto* plane : {&r, &g, &b}) std::ranges::generate(*plane, [&] { return random() % 11 / 10.0F; });
  // These all equal 120 degrees modulo 360, so shifts of several turns either way must wrap: 120 -
  // 4 * 360 = -1320.
  for (const float shift : {120, -240, 120 + 3 * 360, 120 - 4 * 360}) {
    std::vector<float> red = r, green = g, blue = b;
    gReferenceKernels.ApplyHueSatTable({red.data(), green.data(), blue.data()}, {red.data(), green.data(), blue.data()},
                                       1000, UniformMap({shift, 1, 1}, 2), nullptr, nullptr);
    for (size_t i = 0; i < 1000 && !HasFailure(); ++i) ExpectNear({red[i], green[i], blue[i]}, {b[i], r[i], g[i]});
  }
}

TEST(HueSatMap, InterpolatesAlongEveryAxisAndAroundTheHues) {
  const auto map = MapOf(6, 3, 3, [](uint32_t hue, uint32_t sat, uint32_t val) {
    return Delta(0, 0.1F * hue + 0.04F * sat + 0.2F * val, 1);
  });
  // Hue 5.5, half way from the last entry back to the first; saturation 0.75; value 0.8.
  const float saturation = 0.75F * (0.1F * 2.5F + 0.04F * 1.5F + 0.2F * 1.6F);
  // The scale is 0.25 + 0.06 + 0.32 = 0.63, so saturation falls from 0.75 to 0.4725. Red, the
  // largest channel, stays, green becomes 0.422 and blue 0.611.
  ExpectNear(Apply(map, {0.8F, 0.2F, 0.5F}), {0.8F, 0.8F * (1 - saturation), 0.8F * (1 - saturation / 2)});
}

TEST(HueSatMap, EncodesValuesOnlyWhenItHasAValueAxis) {
  const dng_1d_function& gamma = dng_function_GammaEncode_sRGB::Get();
  // The second pair of parentheses keeps the line from declaring a function called decode.
  const dng_1d_table encode(gamma), decode((dng_1d_inverse(gamma)));
  // With two value layers the halving happens on the encoded value, and sRGB 0.5 decodes to
  // 0.21404. With one layer the tables are ignored and the linear value is halved.
  ExpectNear(Apply(UniformMap({0, 1, 0.5F}, 2), {1, 0, 0}, &encode, &decode), {0.21404F, 0, 0});
  ExpectNear(Apply(UniformMap({0, 1, 0.5F}, 1), {1, 0, 0}, &encode, &decode), {0.5F, 0, 0});
}

TEST(HueSatMap, WildPixelsAndEntriesStayInRange) {
  const float wild[] = {NAN, INFINITY, -INFINITY, -1, 0, 0.5F, 1e30F};
  for (const float x : wild) {
    for (const float y : wild) {
      // Each pair serves both as the map's shift and scale and, swapped, as red and green. A NaN
      // result fails too, since it compares false with both limits.
      for (const float channel : Apply(UniformMap({x, y, 1}, 2), {y, x, 0.25F}))
        EXPECT_TRUE(channel >= 0 && channel <= 1);
    }
  }
}

}  // namespace
