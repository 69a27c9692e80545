/*
 * Builds the chains that carry colours between XYZ, Lab and the linear connection values. A chain
 * is made of 3x4 matrices and, where lightness is involved, one table per channel between a matrix
 * and its neighbour. Whites are checked first, because the matrices divide by their components.
 * The overRange flag goes unchanged to each step of a chain.
 */
#include "color/steps/connection_steps.h"

#include <algorithm>

#include "color/core/stream.h"
#include "color/routines/samples.h"
#include "color/steps/matrix_steps.h"
#include "color/steps/table_step.h"

namespace {

// Linear values; and their lightness, which is L / 400 + 1/4.
constexpr double kLinearBlack = 0.125, kLinearRange = 0.25;
// An L of 0 is stored as 0.25, 100 as 0.5 and -100 as 0, so values below black keep a place within
// 0..1.
constexpr double kLightnessBlack = 0.25, kLightnessUnit = 400;

// Without the room below black: the white's place, and the L that 1 stands for.
constexpr double kDirectWhite = 0.375, kDirectUnit = 160;

// Lab comes in with L / 100 and with a and b neutral at 0.5. The middle row is L / 400 + 1/4, and
// the others add the share of a or b. Neutral (0.5, 0.5, 0.5), an L of 50, gives 0.375 in all
// three. The next matrix is the inverse.
constexpr HuxMatrix34 kLightnessFromLab = {{{0.25, 0.1484832763671875, 0, 0.17575836181640625},
                                            {0.25, 0, 0, 0.25},
                                            {0.25, 0, -0.3712005615234375, 0.43560028076171875}}};
constexpr HuxMatrix34 kLabFromLightness = {{{0, 4, 0, -1},
                                            {6.734765183434385, -6.734765183434385, 0, 0.5},
                                            {0, 2.6939614420191558, -2.6939614420191558, 0.5}}};

// White at 0.375 is 1 relative to the white, so L is 100 and the result 0.5. Black at 0.125 gives
// 0.25.
double LinearToLightness(double x) {
  return LightnessFromRelative((x - kLinearBlack) / kLinearRange) / kLightnessUnit + kLightnessBlack;
}
double LightnessToLinear(double x) {
  return RelativeFromLightness((x - kLightnessBlack) * kLightnessUnit) * kLinearRange + kLinearBlack;
}
// White at 0.375 has an L of 100 and becomes 100 / 160 = 0.625.
double RelativeToDirect(double x) { return LightnessFromRelative(x / kDirectWhite) / kDirectUnit; }
double DirectToRelative(double x) { return RelativeFromLightness(x * kDirectUnit) * kDirectWhite; }

template <double kFunction(double)>
ICCStepChain Tables(bool overRange) {
  // Built once for each function, on first use, in both range variants. These originals are kept
  // for the life of the process, and each chain gets clones of them.
  static const ICCStep1DTable* const kTables[] = {MakeFunctionTableStep(0, false, kFunction).release(),
                                                  MakeFunctionTableStep(0, true, kFunction).release()};
  ICCStepChain chain;
  for (uint32_t channel = 0; channel < 3; ++channel) chain.Append(kTables[overRange]->CloneFor(channel));
  return chain;
}

ICCStepChain Matrix(const HuxMatrix34& matrix, bool overRange) {
  ICCStepChain chain;
  chain.Append(MakeMatrixStep(matrix, overRange));
  return chain;
}

template <class... Rest>
ICCStepChain Join(ICCStepChain first, Rest... rest) {
  (first.Append(std::move(rest)), ...);
  return first;
}

// `most` is inclusive. Zero must be refused because RelativeTo divides by each component.
void CheckWhite(const HuxFixedXYZ& white, int32_t most = INT32_MAX) {
  RequireProfile(std::ranges::all_of(white, [=](int32_t component) { return component > 0 && component <= most; }));
}

/// Takes XYZ to `black` for 0 and to `black + range` for the white; and the way back.
HuxMatrix34 RelativeTo(const HuxFixedXYZ& white, double black, double range) {
  const HuxTriple w = ToConnectionXYZ(white);
  return DiagonalMatrix34({range / w[0], range / w[1], range / w[2]}, {black, black, black});
}

// Undoes RelativeTo with the same arguments. For black 0.125 and range 0.25 the gain is 4w and the
// offset -0.5w, so 0.375 gives w and 0.125 gives 0.
HuxMatrix34 AbsoluteFrom(const HuxFixedXYZ& white, double black, double range) {
  const HuxTriple w = ToConnectionXYZ(white);
  const HuxTriple gains = {w[0] / range, w[1] / range, w[2] / range};
  return DiagonalMatrix34(gains, {-black * gains[0], -black * gains[1], -black * gains[2]});
}

constexpr int32_t kMostForLab = 2 * kFixedOne - 1;

}  // namespace

ICCStepChain MakeXYZToLabSteps(const HuxFixedXYZ& white, bool overRange) {
  CheckWhite(white, kMostForLab);
  return Join(Matrix(RelativeTo(white, 0, kDirectWhite), overRange), Tables<RelativeToDirect>(overRange),
              Matrix(kLabFromDirectMatrix, overRange));
}

ICCStepChain MakeLabToXYZSteps(const HuxFixedXYZ& white, bool overRange) {
  CheckWhite(white, kMostForLab);
  // Inverting the constant that MakeXYZToLabSteps uses keeps the two directions in agreement.
  return Join(Matrix(*InvertMatrix34(kLabFromDirectMatrix), overRange), Tables<DirectToRelative>(overRange),
              Matrix(AbsoluteFrom(white, 0, kDirectWhite), overRange));
}

ICCStepChain MakeWhiteScaleStep(const HuxFixedXYZ& from, const HuxFixedXYZ& to, bool overRange) {
  CheckWhite(from);
  CheckWhite(to);
  // The cast keeps this from being an integer division of fixed-point values.
  const auto gain = [&](size_t i) { return static_cast<double>(to[i]) / from[i]; };
  return Matrix(DiagonalMatrix34({gain(0), gain(1), gain(2)}), overRange);
}

ICCStepChain MakeXYZToLinearStep(const HuxFixedXYZ& white, bool overRange) {
  CheckWhite(white);
  return Matrix(RelativeTo(white, kLinearBlack, kLinearRange), overRange);
}

ICCStepChain MakeLinearToXYZStep(const HuxFixedXYZ& white, bool overRange) {
  CheckWhite(white);
  return Matrix(AbsoluteFrom(white, kLinearBlack, kLinearRange), overRange);
}

ICCStepChain MakeLabToLinearSteps(bool overRange) {
  return Join(Matrix(kLightnessFromLab, overRange), Tables<LightnessToLinear>(overRange));
}

ICCStepChain MakeLinearToLabSteps(bool overRange) {
  return Join(Tables<LinearToLightness>(overRange), Matrix(kLabFromLightness, overRange));
}

// The offset holds white in place: 0.375 * gain + (1 - gain) * 0.375 is 0.375. A dstBlack of 16384
// is an L of 50, about 0.184 of white. From a srcBlack of 0 the gain is then about 0.816 and the
// offset 0.069, and 0.125 becomes 0.171, which is 0.125 + 0.25 * 0.184. srcBlack must be below
// 32768, where the divisor reaches 0.
ICCStepChain MakeBlackPointStep(uint16_t srcBlack, uint16_t dstBlack, bool overRange) {
  const auto rangeAbove = [](uint16_t black) { return 1 - RelativeFromLightness(100.0 * black / kHuxOne16); };
  const double gain = rangeAbove(dstBlack) / rangeAbove(srcBlack);
  const double offset = (1 - gain) * (kLinearBlack + kLinearRange);
  return Matrix(DiagonalMatrix34({gain, gain, gain}, {offset, offset, offset}), overRange);
}
