/*
 * Checks the single opcodes against formulas written out independently in the tests. A test adds
 * opcodes to fList and sets the stage, type, black level or aspect it needs. Expect then stores
 * the list, parses the bytes afresh and applies them to a generated image, once with a plain host
 * and once with the engine's. Both results are held against the same expected samples, so the
 * storage format and the two ways of running are covered together. The last test damages stored
 * bytes instead and expects them to be refused.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "../samples.h"
#include "foundation/host/engine_host.h"
#include "foundation/streams/stream.h"
#include "negative/negative.h"
#include "negative/opcodes/bad_pixels.h"
#include "negative/opcodes/gain_map.h"
#include "negative/opcodes/mapping_opcodes.h"
#include "negative/opcodes/radial_vignette.h"
#include "negative/opcodes/warp_opcodes.h"
#include "support/raises.h"

namespace {

using test::Samples;

/// Several tiles in each direction.
constexpr dng_point kSize(301, 403);
constexpr dng_rect kBounds(kSize);

/// Opcodes are stored, read back and applied, both one by one and through the engine's pipe.
class Opcodes : public testing::Test {
 protected:
  template <class Opcode, class... Arguments>
  void Add(Arguments&&... arguments) {
    fList.Append(std::make_unique<Opcode>(std::forward<Arguments>(arguments)...));
  }

  std::vector<uint8_t> Stored() {
    dng_host host;
    const auto block = fList.Spool(host);
    return {block->Span().begin(), block->Span().end()};
  }

  Samples Run(dng_host& host, const std::vector<uint8_t>& stored, const Samples::Function& input) {
    dng_stream stream(stored);
    dng_opcode_list list(fStage);
    list.Parse(host, stream, static_cast<uint32_t>(stored.size()), 0);

    const auto negative = dng_negative::Make(host);
    negative->SetColorChannels(3);
    negative->SetStage3BlackLevel(fBlack);
    // With fAspect 2 a pixel is twice as wide as it is high, so the radial formulas below halve
    // vertical distances.
    negative->SetDefaultScale({fAspect, 1}, {1, 1});
    auto image = Samples::MakeImage(host, kSize, fPlanes, fType, input);
    host.ApplyOpcodeList(list, *negative, image);
    return Samples(*image);
  }

  void Expect(const Samples::Function& input, const Samples::Function& expected, double tolerance) {
    dng_host plain;
    zv_host engine;
    EXPECT_LE(Run(plain, Stored(), input).LargestDifferenceFrom(expected), tolerance);
    EXPECT_LE(Run(engine, Stored(), input).LargestDifferenceFrom(expected), tolerance);
  }

  /// `formula` gives the sample from its old value, for those that are selected.
  void ExpectWithin(const dng_area_spec& spec, double tolerance, auto formula) {
    const auto input = test::NoiseBelow(fType == PixelType::kUint8 ? 256 : 60000);
    const auto expected = [&](int32_t row, int32_t col, uint32_t plane) {
      // A sample is selected when its row and column fall on the pitch counted from the corner of
      // the area, not of the image. With kSpec the first selected column is 2, since (2 + 4) % 3 =
      // 0. The upper plane limit is not tested, so a spec must reach the last plane of the image.
      const bool selected = spec.fArea.Contains({row, col}) && (row - spec.fArea.t) % spec.fRowPitch == 0 &&
                            (col - spec.fArea.l) % spec.fColPitch == 0 && plane >= spec.fPlane;
      const double x = input(row, col, plane);
      return selected ? Clamp<double>(formula(x, row, col, plane), 0, 65535) : x;
    };
    Expect(input, expected, tolerance);
  }

  // Deliberately reaches beyond the image on the left, on the right and in its planes. It spans
  // 143 selected rows, 5 to 289, and 168 columns, which are the counts that the tables per row and
  // per column need.
  static constexpr dng_area_spec kSpec = {{5, -4, 290, 500}, 1, 5, 2, 3};

  dng_opcode_list fList{1};
  uint32_t fStage = 1;
  uint32_t fPlanes = 3;
  PixelType fType = PixelType::kUint16;
  uint16_t fBlack = 0;
  uint32_t fAspect = 1;
};

TEST_F(Opcodes, MapTableRepeatsItsLastEntryAndTakesCodeValues) {
  const uint16_t entries[] = {10, 20, 30};
  Add<dng_opcode_MapTable>(kSpec, entries);
  for (const PixelType type : {PixelType::kUint16, PixelType::kUint8}) {
    fType = type;
    // Samples 0 and 1 give 10 and 20; from 2 on the last entry, 30, is repeated.
    ExpectWithin(kSpec, 0, [](double x, auto...) { return 10 + 10 * std::min(x, 2.0); });
  }
}

TEST_F(Opcodes, MapTableAndPolynomialWorkAboutBlack) {
  std::vector<uint16_t> halving(65536);
  for (uint32_t i = 0; i < halving.size(); ++i) halving[i] = static_cast<uint16_t>(i / 2);
  fStage = 2;
  fBlack = 4096;
  Add<dng_opcode_MapTable>(kSpec, halving);
  Add<dng_opcode_MapPolynomial>(kSpec, std::array{0.01, 0.5, 1.5});
  ExpectWithin(kSpec, 3, [](double level, auto...) {
    const double x = (level - 4096) / (65535 - 4096) / 2;
    // Using x * |x| in place of a square keeps the sign of samples below black: x = -0.02 adds
    // -0.0006 instead of 0.0006.
    return 4096 + (65535 - 4096) * (0.01 + 0.5 * x + 1.5 * x * std::abs(x));
  });
}

TEST_F(Opcodes, StageOneTakesCodeValues) {
  const auto ramp = [](uint32_t count, float first, float step) {
    std::vector<float> values(count);
    for (uint32_t i = 0; i < count; ++i) values[i] = first + step * static_cast<float>(i);
    return values;
  };
  Add<dng_opcode_MapPolynomial>(kSpec, std::array{1000.0, 0.25, 1e-6});
  Add<dng_opcode_DeltaPerRow>(kSpec, ramp(143, -100, 3));
  Add<dng_opcode_ScalePerColumn>(kSpec, ramp(168, 0.5F, 0.005F));
  Add<dng_opcode_DeltaPerColumn>(kSpec, ramp(168, 0, 7));
  Add<dng_opcode_ScalePerRow>(kSpec, ramp(143, 1, 0.02F));
  ExpectWithin(kSpec, 8, [](double x, int32_t row, int32_t col, uint32_t) {
    const int32_t i = (row - 5) / 2, j = (col + 4) / 3;
    // The nesting follows the order of the opcodes. Row 5 and column 2 have i = 0 and j = 2, hence
    // a scale of 0.51 and a delta of 14. Intermediate values stay within 16 bits, so clipping can
    // matter only after the last step.
    return ((1000 + 0.25 * x + 1e-6 * x * x - 100 + 3 * i) * (0.5 + 0.005 * j) + 7 * j) * (1 + 0.02 * i);
  });
}

TEST_F(Opcodes, ThirtyTwoBitSamplesKeepTheirPrecision) {
  fType = PixelType::kUint32;
  fPlanes = 1;
  Add<dng_opcode_MapPolynomial>(dng_area_spec{kBounds}, std::array{0.0, 0.5});
  // Floats hold 24 bits.
  const auto input = [noise = test::NoiseBelow(1 << 24)](int32_t row, int32_t col, uint32_t plane) {
    return noise(row, col, plane) * 255;
  };
  // The input nearly fills 32 bits, where neighboring floats are 256 apart, which sets the
  // tolerance. A detour through 16-bit samples would lose far more.
  Expect(input, [&](int32_t row, int32_t col, uint32_t plane) { return input(row, col, plane) / 2; }, 256);
}

TEST_F(Opcodes, GainMapIsBilinearAndConstantBeyondItsGrid) {
  dng_gain_map map({2, 3}, {0.5, 0.25}, {0.25, 0.3}, 2);
  // The v * h term makes this bilinear and not just linear, so interpolation between the grid
  // points must reproduce it exactly.
  const auto gainAt = [](double v, double h, uint32_t plane) {
    return 1 + 0.2 * v + 0.1 * h + 0.1 * v * h + 0.3 * plane;
  };
  for (uint32_t i = 0; i < 12; ++i) {
    // The planes vary fastest, then the columns: i = 9 is row 1, column 1, plane 1.
    const uint32_t v = i / 6;
    const uint32_t h = i / 2 % 3;
    const uint32_t plane = i % 2;
    map.Entry(v, h, plane) = static_cast<float>(gainAt(v, h, plane));
  }
  fStage = 2;
  fBlack = 1000;
  Add<dng_opcode_GainMap>(kSpec, map);
  ExpectWithin(kSpec, 0.6, [&](double x, int32_t row, int32_t col, uint32_t) {
    // The pixel center, as a fraction of the image, is measured from the map's origin in grid
    // steps. Clamping to the last grid point gives the constant gain outside. Both selected image
    // planes, 1 and 2, use the map's last plane.
    const double v = Clamp(((row + 0.5) / kSize.v - 0.25) / 0.5, 0, 1),
                 h = Clamp(((col + 0.5) / kSize.h - 0.3) / 0.25, 0, 2);
    return 1000 + (x - 1000) * gainAt(v, h, 1);
  });
}

TEST_F(Opcodes, VignetteGainFollowsItsPolynomialEvenWhereItPeaksInside) {
  fStage = 3;
  fBlack = 500;
  fAspect = 2;
  // The gain rises from 1 at the center to about 3 near s = 0.5 and drops to 1.6 at the farthest
  // corner, so neither end of the range bounds it.
  Add<dng_opcode_FixVignetteRadial>(dng_vignette_radial_params{{8, -8, 0.1, 0.2, 0.3}, {0.25, 0.4}});
  ExpectWithin({kBounds}, 12, [](double x, int32_t row, int32_t col, uint32_t) {
    // Here s is the squared distance from the center, divided by that of the farthest corner,
    // which makes it 1 there.
    const double s = (Square((row + 0.5 - 0.25 * kSize.v) / 2) + Square(col + 0.5 - 0.4 * kSize.h)) /
                     (Square(0.75 * kSize.v / 2) + Square(0.6 * kSize.h));
    return 500 + (x - 500) * (1 + s * (8 + s * (-8 + s * (0.1 + s * (0.2 + s * 0.3)))));
  });
}

/// A picture of its own coordinates shows where each pixel was taken from, to within the ripple of the kernel.
double Coordinates(double row, double col, uint32_t plane) {
  // Plane 0 holds the row and the other planes the column. Clamping imitates the repeated edge
  // pixels, and dividing by 512 keeps the values below 1.
  return plane == 0 ? Clamp(row, 0, kSize.v - 1) / 512 : Clamp(col, 0, kSize.h - 1) / 512;
}

TEST_F(Opcodes, RectilinearWarpFollowsItsFormula) {
  dng_warp_params_rectilinear params;
  params.fPlanes = 3;
  params.fCenter = {0.45, 0.6};
  params.fRadial = {{{1.3, 0.1, -0.02, 0.01}, {0.9, -0.05, 0, 0}, {1, 0, 0, 0}}};
  params.fTangential = {{{0.02, -0.01}, {0.01, 0.03}}};
  fType = PixelType::kFloat;
  Add<dng_opcode_WarpRectilinear>(params);

  // Distances are in units of the farthest corner, which lies 0.55 of the height and 0.6 of the
  // width from this center.
  const double radius = std::hypot(0.55 * kSize.v, 0.6 * kSize.h);
  const auto expected = [&](int32_t row, int32_t col, uint32_t plane) {
    const double v = (row - 0.45 * kSize.v) / radius, h = (col - 0.6 * kSize.h) / radius, s = v * v + h * h;
    const auto [k0, k1, k2, k3] = params.fRadial[plane];
    const auto [t0, t1] = params.fTangential[plane];
    const double ratio = k0 + k1 * s + k2 * s * s + k3 * s * s * s;
    return Coordinates(0.45 * kSize.v + radius * (v * ratio + t0 * (s + 2 * v * v) + 2 * t1 * v * h),
                       0.6 * kSize.h + radius * (h * ratio + t1 * (s + 2 * h * h) + 2 * t0 * v * h), plane);
  };
  // The tolerance amounts to 0.15 of a pixel in the source position.
  Expect(Coordinates, expected, 0.15 / 512);
}

TEST_F(Opcodes, FisheyeWarpFollowsItsFormula) {
  dng_warp_params_fisheye params;
  params.fRadial[0] = {1.1, 0.1, 0, -0.05};
  fType = PixelType::kFloat;
  fAspect = 2;
  Add<dng_opcode_WarpFisheye>(params);

  const auto expected = [&](int32_t row, int32_t col, uint32_t plane) {
    const double v = row - kSize.v / 2.0, h = col - kSize.h / 2.0;
    // The vertical radius uses 151 because 301 rows at half height round to it. The center falls
    // between pixels at 150.5, so r is not 0 and the division below is defined.
    const double r = std::hypot(v / 2, h) / std::hypot(151 / 2.0, kSize.h / 2.0), t = std::atan(r);
    const double ratio = (1.1 * t + 0.1 * std::pow(t, 3) - 0.05 * std::pow(t, 7)) / r;
    return Coordinates(kSize.v / 2.0 + v * ratio, kSize.h / 2.0 + h * ratio, plane);
  };
  Expect(Coordinates, expected, 0.15 / 512);
}

TEST(WarpParams, InverseAndLargestGapAgreeWithSearch) {
  dng_warp_params_rectilinear params;
  // The slope of this curve peaks near r = 0.65, so the widest gap lies inside the range and
  // cannot be found from its ends.
  params.fRadial[0] = {1, 0.5, -0.4, 0.05};
  EXPECT_NEAR(params.EvaluateInverse(0, params.Evaluate(0, 0.3)), 0.3, 1e-10);
  double largest = 0;
  for (double r = 0; r <= 0.8; r += 1e-4)
    largest = std::max(largest, params.Evaluate(0, r + 0.2) - params.Evaluate(0, r));
  EXPECT_NEAR(params.MaxSrcRadiusGap(0.2), largest, 1e-7);
}

/// Each colour of a mosaic with green at (0, 0) has its own level.
double FlatMosaic(int32_t row, int32_t col, uint32_t) {
  return (row + col) % 2 == 0 ? 3000 : row % 2 == 0 ? 1000 : 2000;
}

TEST_F(Opcodes, MarkedPixelsTakeTheMeanOfTheirColor) {
  fPlanes = 1;
  // Just the low 16 bits of the constant can match a 16-bit sample, so 65536 + 7 marks samples of
  // value 7.
  Add<dng_opcode_FixBadPixelsConstant>(65536 + 7, 0);
  const auto isMarked = [noise = test::NoiseBelow(50)](int32_t row, int32_t col) {
    // Marks stay two pixels away from the edges, which leaves room for neighbors of the same color
    // on all sides.
    return noise(row, col, 0) == 0 && kBounds.Padded(-2).Contains({row, col});
  };
  Expect([&](int32_t row, int32_t col, uint32_t) { return isMarked(row, col) ? 7 : FlatMosaic(row, col, 0); },
         FlatMosaic, 0);
}

class BadPixelLists : public Opcodes {
 protected:
  // Clears the list first, so a test may call it repeatedly. Listed pixels get 60000, far above
  // the levels of the pictures, so a repair that reads another defect shows up at once.
  void ExpectRepair(const dng_bad_pixel_list& list, const Samples::Function& picture, double tolerance = 0) {
    fPlanes = 1;
    fList.Clear();
    Add<dng_opcode_FixBadPixelsList>(list, 0);
    const auto damaged = [&](int32_t row, int32_t col, uint32_t) {
      return list.HasPoint({row, col}) || list.IsInRect({row, col}) ? 60000 : picture(row, col, 0);
    };
    Expect(damaged, picture, tolerance);
  }
};

TEST_F(BadPixelLists, EveryKindOfDefectIsFilledFromItsOwnColor) {
  // The points include two corners, a pair of the same color side by side and one outside the
  // image. The rectangles include a whole column, a line next to the edge, a block and a double
  // row.
  ExpectRepair({{{200, 203}, {0, 0}, {300, 1}, {50, 50}, {50, 52}, {51, 51}, {100, 98}, {-3, 4}},
                {{0, 100, 301, 101}, {150, 190, 151, 403}, {20, 20, 25, 25}, {30, 1, 90, 2}, {250, 200, 252, 300}}},
               FlatMosaic);
}

TEST_F(BadPixelLists, LonePointsAndLinesKeepTheEdgesThatCrossThem) {
  const auto stripes = [](int32_t rowWeight, int32_t colWeight) {
    return [=](int32_t row, int32_t col, uint32_t) {
      // The bands are 12 pixels wide. Rows 0 to 7 of stripes(1, 0) give 83, which is odd, hence
      // 9000; row 8 gives 84 and 1000. The offset of 1000 keeps the sum positive for a negative
      // weight.
      return (1000 + row * rowWeight + col * colWeight) / 12 % 2 ? 9000 : 1000;
    };
  };
  std::vector<dng_point> points;
  for (int32_t i = 0; i < 24; ++i) points.emplace_back(10 + 7 * i, 10 + 6 * i);
  for (const auto& picture : {stripes(1, 0), stripes(0, 1), stripes(1, 1), stripes(1, -1)})
    ExpectRepair({points, {}}, picture);
  // Next to an edge, an eighth of the step is taken for a difference between the two greens.
  ExpectRepair({{}, {{10, 77, 290, 78}}}, stripes(1, 0), 1000);
  ExpectRepair({{}, {{77, 10, 78, 390}}}, stripes(0, 1), 1000);
}

TEST_F(Opcodes, LongMixedListsRunInOrder) {
  fPlanes = 1;
  // Adds 1 to the top left 20 by 20 pixels, 150 times over, before the repair, the trim and the
  // doubling.
  for (int i = 0; i < 150; ++i) Add<dng_opcode_MapPolynomial>(dng_area_spec{{0, 0, 20, 20}}, std::array{1.0, 1.0});
  Add<dng_opcode_FixBadPixelsConstant>(0, 0);
  Add<dng_opcode_FixBadPixelsConstant>(1, 0);
  Add<dng_opcode_TrimBounds>(dng_rect(2, 4, 30, 40));
  Add<dng_opcode_MapPolynomial>(dng_area_spec{kBounds}, std::array{0.0, 2.0});
  Expect([](int32_t row, int32_t col, uint32_t) { return row == 25 && col == 25 ? 0 : FlatMosaic(row, col, 0); },
         [](int32_t row, int32_t col, uint32_t) {
           // Coordinates count from the trimmed corner, so the raised area ends at row 20 - 2 = 18
           // and column 20 - 4 = 16. Its green samples become 2 * (3000 + 150) = 6300. The trim
           // moves by even steps, which leaves the mosaic's phase as it was.
           return 2 * (FlatMosaic(row, col, 0) + (row < 18 && col < 16 ? 150 : 0));
         },
         0);
}

TEST_F(Opcodes, BadParametersAreRefused) {
  // Four words, the count, ID, version and flags, precede the size field at 16, and the parameters
  // follow at 20. An area spec takes eight words, 32 bytes.
  constexpr size_t kSizeField = 16, kData = 20, kAfterSpec = kData + 32;
  constexpr uint32_t kTopOfNaN = 0x7FF80000;
  const auto expectRefused = [&](std::initializer_list<std::pair<size_t, uint32_t>> faults) {
    for (const auto& [offset, value] : faults) {
      SCOPED_TRACE(testing::Message() << "opcode " << fList.Entry(0).ID() << " at " << offset);
      // A fresh copy for each fault means that it is refused for that fault alone. The list is
      // cleared at the end so that the next opcode again starts at the fixed offsets.
      auto stored = Stored();
      StoreBigEndian(&stored.at(offset), value);
      zv_host host;
      EXPECT_RAISES(kErrorBadFormat, Run(host, stored, FlatMosaic));
    }
    fList.Clear();
  };

  Add<dng_opcode_MapTable>(kSpec, std::array<uint16_t, 2>{});
  // The faults are a size one byte too long, an empty area, no planes and no row pitch. The last
  // is a count of 0x80000002, whose two-byte entries wrap to 4 bytes in 32 bits and would then
  // seem to fit.
  expectRefused({{kSizeField, 41}, {kData + 8, 5}, {kData + 20, 0}, {kData + 24, 0}, {kAfterSpec, 0x80000002}});
  Add<dng_opcode_MapPolynomial>(kSpec, std::array{1.0});
  expectRefused({{kAfterSpec, 9}});
  Add<dng_opcode_ScalePerRow>(kSpec, std::vector<float>(143));
  expectRefused({{kAfterSpec, 142}});
  Add<dng_opcode_TrimBounds>(kBounds);
  expectRefused({{kData + 8, 302}, {kData + 8, 0}});
  Add<dng_opcode_GainMap>(kSpec, dng_gain_map({2, 2}, {1, 1}, {}, 1));
  expectRefused({{kAfterSpec, 0}, {kAfterSpec + 8, kTopOfNaN}, {kAfterSpec + 24, kTopOfNaN}, {kAfterSpec + 40, 0}});
  Add<dng_opcode_WarpRectilinear>(dng_warp_params_rectilinear());
  // Offset 4 is the first radial term, 36 the first tangential one and 52 the center. The word
  // 0x40000000 turns the center's 0.5 into 2, outside the picture.
  expectRefused({{kData, 5}, {kData + 4, kTopOfNaN}, {kData + 36, kTopOfNaN}, {kData + 52, 0x40000000}});
  Add<dng_opcode_FixVignetteRadial>(dng_vignette_radial_params());
  expectRefused({{kSizeField, 48}, {kData + 40, 0x40000000}});
  Add<dng_opcode_FixBadPixelsList>(dng_bad_pixel_list({{1, 1}}, {}), 0);
  // The count 0x20000001 times eight bytes per point wraps to 8 in 32 bits, the true size of the
  // one point.
  expectRefused({{kData + 4, 0x20000001}, {kData, 0}});  // The second is sound, but the image has three planes.
}

}  // namespace
