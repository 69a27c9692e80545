/*
 * Checks the radial warp opcode and its pipe stage against a closed formula and against parameters
 * that must be refused. Most pictures here are ramps whose value is their own row or column, so a
 * warped value tells which source position it was read from, and SourceOf works out that position
 * separately. Two tests first send the parameters through stored bytes, spooled as one opcode
 * class and parsed back under zv_host as another. The remaining tests cover planes that must stay
 * untouched, error codes and damaged data.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "../negative/samples.h"
#include "foundation/core/scalar.h"
#include "foundation/host/engine_host.h"
#include "foundation/streams/memory_stream.h"
#include "geometry/warp/radial_warp_stage.h"
#include "geometry/warp/rectilinear_warp_opcode.h"
#include "negative/negative.h"
#include "negative/opcodes/opcode_list.h"
#include "render/pipe/image_stages.h"
#include "render/pipe/pipe.h"
#include "support/raises.h"

namespace {

using test::Samples;

// Rows first, then columns: 201 by 263. Odd, unequal sides make a swap of the axes or a wrong
// rounding of the centre show up in the results.
constexpr dng_point kSize(201, 263);

std::unique_ptr<dng_negative> MakeNegative(dng_host& host, uint32_t aspect = 1) {
  auto negative = dng_negative::Make(host);
  negative->SetColorChannels(3);
  // The horizontal scale is aspect to 1, so an aspect of 2 means pixels that are not square;
  // SourceOf gets the same number and squeezes the rows by its inverse.
  negative->SetDefaultScale({aspect, 1}, {1, 1});
  return negative;
}

/// The opcode list as a file holds it.
std::vector<uint8_t> Spooled(const dng_warp_params_rectilinear& params, uint32_t flags = 0) {
  dng_host host;
  dng_opcode_list list(3);
  list.Append(std::make_unique<dng_opcode_WarpRectilinear>(params, flags));
  const auto block = list.Spool(host);
  // The bytes are copied out because the block goes away when the function returns.
  return {block->Span().begin(), block->Span().end()};
}

// The tests pass a zv_host and expect the entry to come back as zv_opcode_WarpRectilinear,
// although Spooled wrote a dng_opcode_WarpRectilinear.
dng_opcode_list Parsed(dng_host& host, const std::vector<uint8_t>& stored) {
  dng_stream stream(stored);
  dng_opcode_list list(3);
  list.Parse(host, stream, static_cast<uint32_t>(stored.size()), 0);
  return list;
}

/// Where the picture of a radial warp takes each pixel from, by the closed formula: the frame is stretched to square
/// pixels, and the ratio is the polynomial of the squared radius over that of the farthest corner.
dng_point_real64 SourceOf(const dng_warp_params_rectilinear& params, uint32_t plane, double aspect, int32_t row,
                          int32_t col) {
  const double g = 1 / aspect;
  // The centre is rounded to a whole pixel for the offsets: 201 * 0.45 = 90.45 gives row 90, and
  // 263 * 0.6 = 157.8 gives column 158. The radius below uses the unrounded centre instead.
  const double cv = std::round(kSize.v * params.fCenter.v), ch = std::round(kSize.h * params.fCenter.h);
  // With an aspect of 2 the height becomes 201 * 0.5 = 100.5, which std::round takes to 101.
  const double stretched = std::round(kSize.v * g);
  const double a = stretched * params.fCenter.v, b = kSize.h * params.fCenter.h;
  // The farther side on each axis gives the farthest corner. For aspect 1 and centre (0.45, 0.6)
  // these are 110.55 and 157.8, so the squared radius is about 37122.
  const double radius2 = Square(std::max(a, stretched - a)) + Square(std::max(b, kSize.h - b));
  const double dv = row - cv, dh = col - ch;
  // The row offset is scaled by g to measure in square pixels, but the offsets returned below stay
  // in picture rows, since one ratio scales both axes alike.
  const double s = (dh * dh + dv * dv * g * g) / radius2;
  const auto [k0, k1, k2, k3] = params.fRadial[plane];
  // At the farthest corner s is about 1 and the ratio is the sum of the coefficients, 1.02 + 0.06
  // - 0.02 + 0.01 = 1.07 for plane 0 of the first test.
  const double ratio = std::clamp(k0 + s * (k1 + s * (k2 + s * k3)), 0.5, 2.0);
  return {cv + ratio * dv, ch + ratio * dh};
}

/// Each plane holds a ramp of its rows (plane 0) or columns; the result then shows where each pixel came from.
double Ramp(double row, double col, uint32_t plane, double unit) {
  // Positions beyond the frame take the value of its edge, so the expected picture stays defined
  // where the warp reaches outside.
  return (plane % 2 == 0 ? Clamp(row, 0, kSize.v - 1) : Clamp(col, 0, kSize.h - 1)) * unit;
}

TEST(RadialWarp, EachPlaneFollowsItsPolynomialInSixteenAndThirtyTwoBits) {
  dng_warp_params_rectilinear params;
  params.fPlanes = 3;
  params.fCenter = {0.45, 0.6};
  params.fRadial = {{{1.02, 0.06, -0.02, 0.01}, {0.95, 0.04, 0, 0}, {1, 0, 0, 0}}};

  // The units keep the ramps in range: the last column gives 262 / 512, about 0.51, in floats and
  // 262 * 200 = 52400 in sixteen bits.
  for (const auto& [type, unit, aspect] :
       {std::tuple{PixelType::kFloat, 1 / 512.0, 1u}, std::tuple{PixelType::kFloat, 1 / 512.0, 2u},
        std::tuple{PixelType::kUint16, 200.0, 1u}}) {
    zv_host host;
    const auto negative = MakeNegative(host, aspect);
    dng_opcode_list list = Parsed(host, Spooled(params));
    // Without this check a list holding another class of opcode could still render the picture,
    // and the test would not be about this class.
    ASSERT_NE(dynamic_cast<const zv_opcode_WarpRectilinear*>(&list.Entry(0)), nullptr);

    const auto input = [&](int32_t row, int32_t col, uint32_t plane) { return Ramp(row, col, plane, unit); };
    auto image = Samples::MakeImage(host, kSize, 3, type, input);
    host.ApplyOpcodeList(list, *negative, image);

    const auto expected = [&](int32_t row, int32_t col, uint32_t plane) {
      const dng_point_real64 source = SourceOf(params, plane, aspect, row, col);
      return Ramp(source.v, source.h, plane, unit);
    };
    // Within the kernel's ripple where the clamped ramps bend; the outermost two pixels are left out.
    EXPECT_LE(Samples(*image).LargestDifferenceFrom(expected, 2), 0.15 * unit) << int(type) << " aspect " << aspect;
  }
}

TEST(RadialWarp, OnePlaneOfParametersServesEveryPlane) {
  dng_warp_params_rectilinear params;
  params.fRadial[0] = {0.97, 0.05, 0, 0};
  zv_host host;
  const auto negative = MakeNegative(host);
  const auto input = [](int32_t row, int32_t col, uint32_t plane) { return Ramp(row, col, plane, 1 / 512.0); };
  auto image = Samples::MakeImage(host, kSize, 3, PixelType::kFloat, input);
  zv_opcode_WarpRectilinear(params).Apply(host, *negative, image);

  const auto expected = [&](int32_t row, int32_t col, uint32_t plane) {
    // Plane 0 of the parameters is asked for whatever the picture's plane, while Ramp still gets
    // the real plane to choose between rows and columns.
    const dng_point_real64 source = SourceOf(params, 0, 1, row, col);
    return Ramp(source.v, source.h, plane, 1 / 512.0);
  };
  EXPECT_LE(Samples(*image).LargestDifferenceFrom(expected, 2), 0.15 / 512);
}

TEST(RadialWarp, IdentityPlanesPassUnchangedInSixteenBits) {
  dng_warp_params_rectilinear params;
  params.fPlanes = 3;
  // Only plane 0 gets a real warp, with a ratio from 0.9 at the centre to 1 at the farthest
  // corner. Planes 1 and 2 keep their default coefficients and must come out untouched while their
  // neighbour is resampled.
  params.fRadial[0] = {0.9, 0.1, 0, 0};
  zv_host host;
  const auto negative = MakeNegative(host);
  const auto noise = [](int32_t row, int32_t col, uint32_t plane) {
    // Neighbours differ widely, for instance 1 and 39194 at columns 0 and 1 of row 0 in plane 1,
    // so even a small blend of pixels would change the values.
    return (row * 7919 + col * 104729 + plane) % 65536;
  };
  auto image = Samples::MakeImage(host, kSize, 3, PixelType::kUint16, noise);
  zv_opcode_WarpRectilinear(params).Apply(host, *negative, image);

  const Samples result(*image);
  double largest = 0;
  for (int32_t row = 0; row < kSize.v; ++row) {
    for (int32_t col = 0; col < kSize.h; ++col) {
      for (uint32_t plane = 1; plane < 3; ++plane)
        largest = std::max(largest, std::abs(result(row, col, plane) - noise(row, col, plane)));
    }
  }
  EXPECT_EQ(largest, 0);
}

TEST(RadialWarp, RefusesWhatItCannotRender) {
  constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
  constexpr double kInfinity = std::numeric_limits<double>::infinity();
  struct Case {
    const char* name;
    dng_warp_params::Radial radial;
    uint32_t planes;
    dng_error_code code;
  };
  // The first radius is r * (1 - 2 * r * r), which turns back once r * r passes 1/6, so two radii
  // would share one source. Four planes is the case that must be accepted.
  const Case cases[] = {
      {"a radius that falls", {1, -2, 0, 0}, 3, kErrorNotImplemented},
      {"a ratio that reaches 0.001", {0.0005, 0, 0, 0}, 3, kErrorBadFormat},
      {"five planes", {1.1, 0, 0, 0}, 5, kErrorProgram},
      {"no planes", {1.1, 0, 0, 0}, 0, kErrorProgram},
      {"four planes", {1.1, 0, 0, 0}, 4, kErrorNone},
      {"NaN", {1, kNaN, 0, 0}, 3, kErrorProgram},
      {"an infinite term", {1, 0, kInfinity, 0}, 3, kErrorProgram},
  };
  for (const Case& c : cases) {
    zv_host host;
    const auto negative = MakeNegative(host);
    // Replaces the 3 channels set by MakeNegative, so that the case of four planes asks for no
    // more than the negative has.
    negative->SetColorChannels(4);
    dng_warp_params_rectilinear params;
    params.fRadial[0] = c.radial;
    zv_pipe pipe("test");
    EXPECT_EQ(
        test::RaisedCode([&] { AppendStage_RadialWarp(pipe, host, dng_rect(kSize), c.planes, *negative, params); }),
        c.code)
        << c.name;
  }

  // Tangential terms never reach the stage: the opcode renders them itself.
  zv_host host;
  const auto negative = MakeNegative(host);
  dng_warp_params_rectilinear params;
  params.fTangential[0] = {0.01, 0};
  zv_pipe pipe("test");
  EXPECT_RAISES(kErrorProgram, AppendStage_RadialWarp(pipe, host, dng_rect(kSize), 3, *negative, params));
  // A flat picture stays flat under a warp whose weights sum to one, so 0.5 must come back
  // wherever the pixels are taken from.
  auto image = Samples::MakeImage(host, kSize, 3, PixelType::kFloat, [](auto...) { return 0.5; });
  zv_opcode_WarpRectilinear(params).Apply(host, *negative, image);
  EXPECT_LE(Samples(*image).LargestDifferenceFrom([](auto...) { return 0.5; }), 1e-6);
}

TEST(RadialWarp, OpcodeReadsBackWhatItWritesAndRefusesCoefficientsThatAreNotFinite) {
  dng_warp_params_rectilinear params;
  params.fPlanes = 3;
  params.fCenter = {0.25, 0.75};
  params.fRadial = {{{1.01, 0.02, -0.003, 0.0004}, {0.99, 0, 0, 0}, {1.02, -0.01, 0, 0}}};
  const std::vector<uint8_t> stored = Spooled(params, 1);

  zv_host host;
  const dng_opcode_list list = Parsed(host, stored);
  const auto* opcode = dynamic_cast<const zv_opcode_WarpRectilinear*>(&list.Entry(0));
  ASSERT_NE(opcode, nullptr);
  EXPECT_EQ(opcode->Flags(), 1u);
  EXPECT_EQ(opcode->Params().fPlanes, 3u);
  EXPECT_EQ(opcode->Params().fCenter, params.fCenter);
  for (uint32_t plane = 0; plane < 3; ++plane) EXPECT_EQ(opcode->Params().fRadial[plane], params.fRadial[plane]);
  // Writing the parsed parameters again must give the same bytes, which also covers fields not
  // compared one by one above.
  EXPECT_EQ(Spooled(opcode->Params(), opcode->Flags()), stored);

  // Each number of the data in turn, from the first coefficient to the centre, made NaN or infinite.
  const size_t kDataStart = stored.size() - sizeof(double) * (3 * 6 + 2);
  for (const double bad : {std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity()}) {
    // The data ends with 3 planes of 6 coefficients and 2 centre coordinates, 20 doubles or 160
    // bytes, so the loop makes 20 steps and leaves the header alone.
    for (size_t offset = kDataStart; offset + 8 <= stored.size(); offset += 8) {
      // A fresh copy each time keeps the damage to one number, so a refusal can be put down to
      // that offset.
      std::vector<uint8_t> damaged = stored;
      uint64_t bits;
      std::memcpy(&bits, &bad, sizeof bits);
      // The most significant byte goes first, as the list is stored. Infinity, 0x7FF0000000000000,
      // becomes 7F F0 followed by six zero bytes.
      for (int i = 0; i < 8; ++i) damaged[offset + i] = static_cast<uint8_t>(bits >> (56 - 8 * i));
      EXPECT_RAISES(kErrorBadFormat, Parsed(host, damaged)) << "at " << offset;
    }
  }
}

}  // namespace
