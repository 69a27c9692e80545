#include "raw/hasselblad/private_opcodes.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>

#include "../../negative/samples.h"
#include "foundation/host/engine_host.h"
#include "negative/negative.h"
#include "negative/opcodes/opcode_list.h"

namespace {

using test::Samples;
using Stitch = dng_opcode_HasselbladStitch;

std::unique_ptr<dng_image> Applied(dng_host& host, std::unique_ptr<dng_opcode> opcode,
                                   std::unique_ptr<dng_image> image) {
  dng_opcode_list list(1);
  list.Append(std::move(opcode));
  const auto negative = dng_negative::Make(host);
  host.ApplyOpcodeList(list, *negative, image);
  return image;
}

TEST(HasselbladSpecialRange, TurnsTheReservedCodesIntoWhiteAndBlack) {
  const std::vector<std::pair<uint16_t, uint16_t>> cases = {
      {0, 0}, {0x7FFF, 0x7FFF}, {0x8000, 0xFFFF}, {0x9FFF, 0xFFFF}, {0xA000, 0}, {0xC000, 0}, {0xFFFF, 0}, {1234, 1234},
  };
  zv_host host;
  const auto input = [&](int32_t, int32_t col, uint32_t) { return double(cases[size_t(col) % cases.size()].first); };
  auto image = Samples::MakeImage(host, {3, 40}, 1, PixelType::kUint16, input);
  image = Applied(host, std::make_unique<dng_opcode_HasselbladSignedSpecialRange>(), std::move(image));
  const Samples out(*image);
  for (int32_t col = 0; col < 40; ++col) {
    EXPECT_EQ(out(1, col), cases[size_t(col) % cases.size()].second) << col;
  }
}

/// A record that leaves each pixel as it is.
dng_opcode_HasselbladDiffusion::RowRecord Identity() {
  dng_opcode_HasselbladDiffusion::RowRecord record{};
  record[3] = record[13] = 1;
  return record;
}

TEST(HasselbladDiffusion, WeighsTheNeighboursOfEachRowAndColumnParity) {
  constexpr dng_point kSize(7, 9);
  // Levels that differ from each neighbour, as fractions of white.
  const auto level = [](int32_t row, int32_t col) { return (1000.0 + 300 * row + 47 * col + 11 * (col % 3)) / 65535; };
  const auto at = [&](int32_t row, int32_t col) {
    return level(std::clamp(row, 0, kSize.v - 1), std::clamp(col, 0, kSize.h - 1));
  };
  struct Case {
    const char* what;
    std::vector<dng_opcode_HasselbladDiffusion::RowRecord> rows;
    std::function<double(int32_t, int32_t)> expected;
  };
  std::vector<Case> cases;
  cases.push_back({"identity", {Identity()}, [&](int32_t r, int32_t c) { return at(r, c); }});
  {
    // Even columns take half of the pixel above; the edge repeats the first row.
    auto record = Identity();
    record[1] = 0.5f;
    record[3] = 0.5f;
    cases.push_back({"above, on even columns", {record}, [&](int32_t r, int32_t c) {
                       return c % 2 == 0 ? 0.5 * at(r - 1, c) + 0.5 * at(r, c) : at(r, c);
                     }});
  }
  {
    // Odd columns gain a share of the pixel to the right that grows with the column.
    auto record = Identity();
    record[18] = 0.01f;
    cases.push_back({"a slope to the right", {record}, [&](int32_t r, int32_t c) {
                       return c % 2 == 1 ? at(r, c) + 0.01 * c * at(r, c + 1) : at(r, c);
                     }});
  }
  {
    // The pixel below weighs more the brighter it is than the pixel; rows past the records take the last one.
    auto below = Identity();
    below[0] = below[10] = 100;
    below[5] = below[15] = 0.25f;
    cases.push_back({"below, with its non-linearity", {Identity(), below}, [&](int32_t r, int32_t c) {
                       if (r < 1) return at(r, c);
                       const double d = at(r + 1, c);
                       return at(r, c) + 0.25 * d * (1 + 100 * std::max(d - at(r, c), 0.0));
                     }});
  }
  zv_host host;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto image = Samples::MakeImage(host, kSize, 1, PixelType::kUint16, [&](int32_t r, int32_t col, uint32_t) {
      return std::round(level(r, col) * 65535);
    });
    image = Applied(host, std::make_unique<dng_opcode_HasselbladDiffusion>(c.rows), std::move(image));
    const Samples out(*image);
    for (int32_t r = 0; r < kSize.v; ++r) {
      for (int32_t col = 0; col < kSize.h; ++col) {
        EXPECT_NEAR(out(r, col), std::min(1.0, c.expected(r, col)) * 65535, 1.0) << r << ", " << col;
      }
    }
  }
}

/// A dark, noisy, flat frame of two halves whose right half lies `step(row, col)` below its left.
class HasselbladStitch : public testing::Test {
 protected:
  static constexpr dng_point kSize{160, 96};
  static constexpr int32_t kSeam = 48;
  static constexpr double kLevel = 400;

  std::unique_ptr<dng_image> Frame(const std::function<double(int32_t, int32_t)>& step) {
    uint32_t state = 12345;
    const auto noise = [&] {
      // The sum of four uniform numbers, of deviation about 6.
      double sum = 0;
      for (int i = 0; i < 4; ++i) {
        state = state * 1664525u + 1013904223u;
        sum += double(state >> 8) / double(1u << 24) - 0.5;
      }
      return sum * 20;
    };
    return Samples::MakeImage(fHost, kSize, 1, PixelType::kUint16, [&](int32_t row, int32_t col, uint32_t) {
      return std::round(kLevel + noise() + (col < kSeam ? step(row, col) : 0));
    });
  }

  /// The mean step from left to right of the seam over one colour of the cell, from columns a few away from it.
  static double MeanStep(const dng_image& image, uint32_t colour) {
    const Samples samples(image);
    double sum = 0;
    int count = 0;
    for (int32_t row = int32_t(colour / 2); row < kSize.v; row += 2) {
      for (int32_t col = kSeam - 8 + int32_t(colour % 2); col < kSeam; col += 2) {
        sum += samples(row, col) - samples(row, col + 8);
        ++count;
      }
    }
    return sum / count;
  }

  std::unique_ptr<dng_image> Stitched(std::unique_ptr<dng_image> image, Stitch::Kind& kind) {
    auto opcode =
        std::make_unique<Stitch>(dng_rect(0, 4, kSize.v, kSeam), dng_rect(0, kSeam, kSize.v, kSize.h - 4), 6.0, 0.0, 0);
    Stitch& stitch = *opcode;
    dng_opcode_list list(1);
    list.Append(std::move(opcode));
    const auto negative = dng_negative::Make(fHost);
    fHost.ApplyOpcodeList(list, *negative, image);
    kind = stitch.Chosen().fKind;
    return image;
  }

  zv_host fHost;
};

TEST_F(HasselbladStitch, ChoosesTheCorrectionThatExplainsTheStep) {
  constexpr std::array<double, 4> kOffsets = {12, -6, 16, -2};
  struct Case {
    const char* what;
    std::function<double(int32_t, int32_t)> step;
    Stitch::Kind kind;
  };
  const Case cases[] = {
      {"an offset for each colour", [&](int32_t r, int32_t c) { return kOffsets[2 * (r % 2) + c % 2]; },
       Stitch::Kind::kOffsets},
      {"a step that grows down the seam", [](int32_t r, int32_t) { return 4 + 0.15 * r; }, Stitch::Kind::kRowRamp},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Stitch::Kind kind{};
    auto image = Stitched(Frame(c.step), kind);
    EXPECT_EQ(kind, c.kind);
    const auto before = Frame(c.step);
    for (uint32_t colour = 0; colour < 4; ++colour) {
      EXPECT_LT(std::abs(MeanStep(*image, colour)), 0.3 * std::abs(MeanStep(*before, colour)) + 0.5) << colour;
    }
  }
}

TEST_F(HasselbladStitch, LeavesAStepItCannotBelieveAlone) {
  // Far above its threshold of 64, the step is taken for an edge of the picture.
  const auto step = [](int32_t, int32_t) { return 300.0; };
  Stitch::Kind kind{};
  const auto image = Stitched(Frame(step), kind);
  EXPECT_EQ(kind, Stitch::Kind::kNone);
  const Samples before(*Frame(step));
  EXPECT_EQ(Samples(*image).LargestDifferenceFrom([&](int32_t r, int32_t c, uint32_t p) { return before(r, c, p); }),
            0);
}

TEST_F(HasselbladStitch, RejectsACorrectionThatWorsensABandOfRows) {
  Stitch stitch(dng_rect(0, 4, kSize.v, kSeam), dng_rect(0, kSeam, kSize.v, kSize.h - 4), 6, 0, 0);
  std::vector<uint16_t> memory(size_t(kSize.v) * 32);
  dng_pixel_buffer strip(dng_rect(0, kSeam - 16, kSize.v, kSeam + 16), 0, 1, PixelType::kUint16,
                         PlanarConfiguration::kInterleaved, memory.data());
  // Equal sides, but for the lower two thirds, whose left is 10 brighter.
  std::vector<Stitch::RawEntry> raw(size_t(kSize.v) * 2);
  for (size_t i = 0; i < raw.size(); ++i) raw[i] = {true, 500, 500, i < raw.size() / 3 ? 500.0 : 490.0};
  Stitch::Correction offsets{.fKind = Stitch::Kind::kOffsets, .fDegree = 3, .fCoefficients = {10, 10, 10, 10}};
  EXPECT_EQ(stitch.ScoreSeamCorrection(offsets, strip, raw), -1);
  for (size_t i = 0; i < raw.size() / 3; ++i) raw[i].fRight = 490;
  // With the step everywhere, every entry comes closer: (320 + 1) / (0 + 1).
  EXPECT_DOUBLE_EQ(stitch.ScoreSeamCorrection(offsets, strip, raw), 321);
}

}  // namespace
