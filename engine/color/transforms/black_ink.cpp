/*
 * Builds steps into a CMYK press profile that print neutrals with black ink alone or keep pure
 * inks pure. Single-ink ramps are measured through the profiles and inverted to find the ink for a
 * wanted lightness or luminance; the two grids then fade colours near the neutrals towards the
 * black-only result with BlendTowardBlackOnly. The sampled transforms deliver paper left, with
 * kHuxOne16 for no ink, while HuxInks and the finished steps count ink, with 1 for solid. Ramps
 * therefore run from solid to none, and are reversed where an index must grow with ink.
 */
#include "color/transforms/black_ink.h"

#include <algorithm>
#include <cmath>

#include "color/profiles/built_in.h"
#include "color/steps/grid_step.h"
#include "color/steps/matrix_steps.h"
#include "color/steps/table_step.h"
#include "color/transforms/sampling.h"

namespace {

enum Ink { kCyan, kMagenta, kYellow, kBlack };

constexpr uint32_t kFineLevels = 256;
/// The channel of XYZ that holds luminance.
constexpr size_t kY = 1;

HuxTransformRef ToBuiltin(const HuxProfile& profile, HuxBuiltin id, const HuxTransformRequest& request) {
  return MakeTransformBetweenProfiles(profile, BuiltinProfile(profile.Globals(), id).get(), request);
}

/// One channel of the results for one ink alone, from solid to none.
std::vector<int32_t> MeasureRamp(HuxTransform& transform, size_t ink, uint32_t levels, size_t channel) {
  std::vector<std::vector<uint16_t>> axes(4, {kHuxOne16});
  axes[ink] = UniformNodes(levels);
  std::vector<int32_t> ramp;
  for (const HuxColor16& color : SampleTransform(transform, GridColors(axes))) ramp.push_back(color[channel]);
  return ramp;
}

/// The amount of ink at which a ramp first reaches a value.
double InkFor(std::span<const int32_t> ramp, int32_t value) {
  const auto reached = std::ranges::find_if(ramp, [=](int32_t entry) { return entry >= value; });
  if (reached == ramp.begin() || reached == ramp.end()) return reached == ramp.begin() ? 1 : 0;
  // Interpolates between the entries on either side of the value. In {100, 300, 500}, 400 lies at
  // position 1.5, which gives 1 - 1.5 / 2 = 0.25 of the ink.
  const double position = (reached - ramp.begin()) - static_cast<double>(*reached - value) / (*reached - reached[-1]);
  return 1 - position / (ramp.size() - 1);
}

std::vector<HuxInks> InksOf(const HuxColors16& colors) {
  std::vector<HuxInks> inks(colors.size());
  for (size_t i = 0; i < colors.size(); ++i) {
    std::ranges::transform(colors[i], inks[i].begin(), [](double left) { return 1 - left / kHuxOne16; });
  }
  return inks;
}

double LargestDifference(const HuxInks& a, const HuxInks& b) {
  return std::max({std::abs(a[0] - b[0]), std::abs(a[1] - b[1]), std::abs(a[2] - b[2]), std::abs(a[3] - b[3])});
}

/// A grid whose nodes are `inksOf(index)`.
template <class InksOfNode>
ICCStepChain GridChain(HuxSpace input, uint32_t points, size_t nodes, InksOfNode inksOf) {
  std::vector<uint16_t> samples;
  samples.reserve(4 * nodes);
  for (uint32_t node = 0; node < nodes; ++node) {
    for (const double ink : inksOf(node)) samples.push_back(RoundTo<uint16_t>(ink * UINT16_MAX));
  }
  ICCStepChain chain;
  chain.Append(MakeClutStep(std::move(samples), points, input, HuxSpace::kCMYK));
  return chain;
}

/// How each ink changes on the way from the reference to the target. A colour keeps some of the inks that give its hue.
HuxInks DirectionTowardBlack(const HuxInks& inks, const HuxInks& reference, const HuxInks& target) {
  constexpr HuxTriple kHueWeights = {2.3, 1.1, 0.5};
  const auto excess = [&](size_t ink) { return inks[ink] - reference[ink]; };
  const double shared = (excess(kCyan) + excess(kMagenta) + excess(kYellow)) / 3;
  const double length = LargestDifference(target, reference);

  HuxInks direction;
  for (size_t ink = kCyan; ink < kBlack; ++ink) {
    // An ink with more excess than the average is held back. With reference {0.6, 0.5, 0.5, 0.1},
    // target {0, 0, 0, 0.8} and only cyan above the reference, by 0.3, cyan gets 0.2 * 2.3 * 0.7 -
    // 0.6 = -0.278 and magenta -0.5. The outer minimum keeps coloured ink from being added.
    direction[ink] =
        std::min(0.0, std::max(0.0, excess(ink) - shared) * kHueWeights[ink] * length + target[ink] - reference[ink]);
  }
  direction[kBlack] = target[kBlack] - reference[kBlack];
  return direction;
}

namespace neutrals {

constexpr uint32_t kPoints = 33, kLast = kPoints - 1;

constexpr uint32_t Node(uint32_t r, uint32_t g, uint32_t b) { return (r * kPoints + g) * kPoints + b; }

/// Keeps white, and takes the first colour's luminance to `black`.
void ScaleToBlack(HuxColors16& colors, int32_t black) {
  // Scales distances from white, so white stays put. With a first luminance of 0 and `black` at
  // 1638, 16384 becomes 17203. The divisor stays at least 1 even if the first colour is white.
  const double scale = static_cast<double>(kHuxOne16 - black) / std::max(kHuxOne16 - colors[0][kY], 1);
  for (HuxColor16& xyz : colors) {
    for (uint16_t& v : std::span(xyz).first(3)) v = TruncateTo<uint16_t>(kHuxOne16 - (kHuxOne16 - v) * scale);
  }
}

/// How fast ink changes away from the greys, judged on the way from the middle grey to yellow.
double InkPerSaturation(const std::vector<HuxInks>& inks) {
  constexpr double kNearlySolid = 0.9;
  // Starts just past the middle grey, where 2 * high - kLast would be 0. A yellow of 0.9 at high =
  // 28 has saturation 24 / 32, so the rate is 1.2.
  for (uint32_t high = kLast / 2 + 1; high <= kLast; ++high) {
    const double yellow = inks[Node(high, high, kLast - high)][kYellow];
    if (yellow >= kNearlySolid) return yellow * kLast / (2 * high - kLast);
  }
  return 1;
}

}  // namespace neutrals

namespace preserving {

constexpr uint32_t kPoints = 16, kLast = kPoints - 1;
constexpr std::array<uint32_t, 4> kStrides = {kPoints * kPoints * kPoints, kPoints* kPoints, kPoints, 1};

/// Luminances with that of the solid ink taken out, more and more towards the solid.
std::vector<int32_t> LevelledRamp(HuxTransform& toXYZ, size_t ink, uint32_t levels) {
  std::vector<int32_t> ramp = MeasureRamp(toXYZ, ink, levels, kY);
  const int32_t last = levels - 1, step = ramp[0] / last;
  // Makes solid match solid, however dark the two inks are. The step was rounded down: 1500 over
  // 255 steps takes out only 1275 at the solid, so the first entry is then set to 0.
  for (int32_t i = 0; i <= last; ++i) ramp[i] -= step * (last - i);
  ramp[0] = 0;
  return ramp;
}

/// For each level of an ink in the source, the amount that is as light in the destination.
std::vector<double> MatchInk(HuxTransform& srcToXYZ, HuxTransform& dstToXYZ, size_t ink) {
  const std::vector<int32_t> dstRamp = LevelledRamp(dstToXYZ, ink, kFineLevels);
  std::vector<double> amounts;
  for (const int32_t luminance : LevelledRamp(srcToXYZ, ink, kPoints)) amounts.push_back(InkFor(dstRamp, luminance));
  std::ranges::reverse(amounts);
  return amounts;
}

/// Colours near what a pure ink became move with it, to `amount` of that ink alone.
void PullTowardPureInk(HuxInks& inks, const HuxInks& reference, size_t pure, double amount) {
  constexpr double kReach = 0.25;
  // Taken before the loop changes the inks. A colour equal to the reference lands on the pure
  // amount, one 0.1 away moves by 0.6 of that shift, and one 0.25 away stays.
  const double weight = std::max(0.0, 1 - LargestDifference(inks, reference) / kReach);
  for (size_t ink = kCyan; ink <= kBlack; ++ink)
    inks[ink] = Clamp01(inks[ink] + weight * ((ink == pure ? amount : 0) - reference[ink]));
}

}  // namespace preserving

}  // namespace

HuxInks BlendTowardBlackOnly(const HuxInks& inks, double distance, const HuxInks& reference, const HuxInks& target) {
  constexpr double kMarginPerDistance = 1.6, kLongestStep = 3, kKnee = 0.35;
  const double margin = kMarginPerDistance * distance;
  const bool onlyLosesColor = std::equal(target.begin(), target.begin() + kBlack, reference.begin(), std::less_equal());
  // Left alone are colours with enough black already, those whose target has more of a coloured
  // ink than the reference, and those already within the margin of the target.
  if (inks[kBlack] >= target[kBlack] || !onlyLosesColor || margin > LargestDifference(target, inks)) return inks;

  // The step that brings every ink within the margin of the target, and the one at which the first arrives there.
  const HuxInks direction = DirectionTowardBlack(inks, reference, target);
  double wanted = -INFINITY, room = INFINITY;
  for (size_t ink = kCyan; ink <= kBlack; ++ink) {
    if (direction[ink] == 0) continue;
    // For black at 0.2, a target of 0.8, a direction of 0.7 and a margin of 0.16, the wanted step
    // is 0.44 / 0.7 = 0.63 and the room 0.86. Inks that hardly move would need huge steps, so
    // those do not count as wanted.
    const double gap = target[ink] - inks[ink], step = (gap + (ink == kBlack ? -margin : margin)) / direction[ink];
    if (step <= kLongestStep) wanted = std::max(wanted, step);
    room = std::min(room, gap / direction[ink]);
  }
  // Rounds the corner at zero, so that the blend sets in gradually: -0.35 becomes 0, 0 becomes
  // 0.0875 and 0.35 stays.
  if (std::abs(wanted) <= kKnee) wanted = (wanted + kKnee) * (wanted + kKnee) / (4 * kKnee);

  // The room stops the first ink at its target. The zero also catches a direction that is 0
  // throughout, when `wanted` is still minus infinity.
  const double step = std::max(std::min(wanted, room), 0.0);
  HuxInks moved;
  for (size_t ink = kCyan; ink <= kBlack; ++ink) moved[ink] = inks[ink] + step * direction[ink];
  return moved;
}

uint16_t SolidBlackLightness(const HuxProfile& press, RenderingIntent intent) {
  return MeasureRamp(*ToBuiltin(press, HuxBuiltin::kLab, {intent}), kBlack, 2, 0).front();
}

ICCStepChain BuildGrayToBlackSteps(const HuxProfile& press, RenderingIntent intent) {
  std::vector<uint16_t> lightness;
  for (const int32_t l : MeasureRamp(*ToBuiltin(press, HuxBuiltin::kLab, {intent}), kBlack, kFineLevels, 0)) {
    lightness.push_back(Widen15ToFull16(l));
  }
  std::ranges::reverse(lightness);
  ICCTableStep black = MakeTableFromSamples(kBlack, lightness, {});
  black->Invert();
  black->MapValues(Clamp01<double>);

  ICCStepChain chain;
  chain.Append(Make1toNCopyStep(4));
  // The copy puts L in all four channels; scaling by 0 empties the coloured ones, and the inverted
  // table turns the last into black ink.
  for (const Ink ink : {kCyan, kMagenta, kYellow}) chain.Append(MakeScaleTableStep(ink, 0, false));
  chain.Append(std::move(black));
  return chain;
}

ICCStepChain BuildNeutralBlackSteps(const HuxProfile& src, const HuxProfile& press, RenderingIntent intent) {
  using namespace neutrals;
  const std::vector<int32_t> ramp =
      MeasureRamp(*ToBuiltin(press, HuxBuiltin::kFlatXYZ, {intent}), kBlack, kFineLevels, kY);
  if (ramp.front() >= ramp.back()) return {};

  HuxColors16 xyz = SampleTransform(*ToBuiltin(src, HuxBuiltin::kFlatXYZ, {intent}),
                                    GridColors(std::vector(3, UniformNodes(kPoints))));
  // Must come before the separation and the greys, which have to start from the same luminances.
  // RGB black now has the luminance of solid black ink, so InkFor gives 1 for it.
  ScaleToBlack(xyz, ramp.front());
  const HuxTransformRef toPress =
      MakeTransformBetweenProfiles(*BuiltinProfile(src.Globals(), HuxBuiltin::kFlatXYZ), &press, {intent});
  const std::vector<HuxInks> inks = InksOf(SampleTransform(*toPress, xyz));
  const double inkPerSaturation = InkPerSaturation(inks);

  std::array<HuxInks, kPoints> greys;
  for (uint32_t level = 0; level < kPoints; ++level)
    greys[level] = {0, 0, 0, InkFor(ramp, xyz[Node(level, level, level)][kY])};

  return GridChain(HuxSpace::kRGB, kPoints, inks.size(), [&](uint32_t node) {
    const auto [low, high] = std::minmax({node / (kPoints * kPoints), node / kPoints % kPoints, node % kPoints});
    if (low == high) return greys[high];
    // The reference is the grey at the node's highest channel. For node (32, 24, 24) the
    // saturation is 8 / 32, so a rate of 1.2 makes the distance 0.3.
    return BlendTowardBlackOnly(inks[node], inkPerSaturation * (high - low) / kLast, inks[Node(high, high, high)],
                                greys[high]);
  });
}

ICCStepChain BuildBlackPreservingSteps(HuxTransform& plain, const HuxProfile& src, const HuxProfile& dst,
                                       const HuxTransformRequest& request, bool allInks) {
  using namespace preserving;
  const HuxTransformRef srcToXYZ = ToBuiltin(src, HuxBuiltin::kConnectionXYZ, request);
  const HuxTransformRef dstToXYZ = ToBuiltin(dst, HuxBuiltin::kConnectionXYZ, request);
  std::array<std::vector<double>, 4> amounts;
  for (size_t ink = allInks ? kCyan : kBlack; ink <= kBlack; ++ink) amounts[ink] = MatchInk(*srcToXYZ, *dstToXYZ, ink);

  std::vector<uint16_t> levels = UniformNodes(kPoints);
  // Node 0 is now bare paper and each level grows with ink, which is also how `amounts` is
  // indexed.
  std::ranges::reverse(levels);
  const std::vector<HuxInks> results = InksOf(SampleTransform(plain, GridColors(std::vector(4, levels))));

  return GridChain(HuxSpace::kCMYK, kPoints, results.size(), [&](uint32_t node) {
    HuxInks inks = results[node];
    double fourthPowers = 0;
    for (size_t ink = kCyan; ink < kBlack; ++ink) {
      const uint32_t level = node / kStrides[ink] % kPoints;
      if (allInks) PullTowardPureInk(inks, results[level * kStrides[ink]], ink, amounts[ink][level]);
      fourthPowers += level * level * level * level;
    }
    const uint32_t black = node % kPoints;
    const HuxInks target = {0, 0, 0, amounts[kBlack][black]};
    // Blending leaves alone what has enough black already, but pure black must lose its other inks all the same.
    if (fourthPowers == 0) return target;
    // The fourth root lets the strongest coloured ink dominate: levels 3, 3, 0 give 3.57 / 15 =
    // 0.24, hardly more than the 0.2 of a single ink at 3.
    return BlendTowardBlackOnly(inks, std::sqrt(std::sqrt(fourthPowers)) / kLast, results[black], target);
  });
}
