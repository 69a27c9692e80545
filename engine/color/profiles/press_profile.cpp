// Neugebauer's model of halftone printing: a tint is the mixture of the solid overprints, each weighted by the share of
// the paper that it covers. Square roots are mixed, after Yule and Nielsen, for the light that spreads in the paper.

#include <algorithm>
#include <cmath>

#include "color/profiles/builder.h"
#include "color/profiles/built_in.h"

namespace {

using Lab = HuxTriple;
using Inks = std::array<double, 4>;

constexpr uint8_t kInkPoints = 9;
constexpr uint8_t kLabPoints = 17;

/// Typical solids relative to the paper; bits 4, 2 and 1 of the index are cyan, magenta and yellow.
constexpr Lab kOverprints[] = {{100, 0, 0},    {95, -6, 92},  {52, 75, -5},  {52, 70, 48},
                               {62, -42, -48}, {57, -70, 29}, {29, 23, -49}, {27, 0, 0}};
constexpr double kBlackInkLightness = 13;
/// What the surface reflects, however much ink lies on it.
constexpr double kGloss = 0.006;
/// By how much a dot of half the area spreads.
constexpr double kDotGain = 0.06;

double RootOfLightness(double lightness) { return std::sqrt(std::max(RelativeFromLightness(lightness) - kGloss, 0.0)); }

class PressModel {
 public:
  PressModel() {
    for (size_t i = 0; i < fRoots.size(); ++i) {
      const auto [l, a, b] = kOverprints[i];
      fRoots[i] = {RootOfLightness(l + a * 116 / 500), RootOfLightness(l), RootOfLightness(l - b * 116 / 200)};
    }
  }

  Lab Print(Inks inks) const {
    for (double& ink : inks) ink += 4 * kDotGain * ink * (1 - ink);
    HuxTriple lightness;
    for (size_t c = 0; c < 3; ++c) {
      const auto yellow = [&](size_t i) { return Lerp(fRoots[i][c], fRoots[i + 1][c], inks[2]); };
      const auto magenta = [&](size_t i) { return Lerp(yellow(i), yellow(i + 2), inks[1]); };
      const double root = Lerp(magenta(0), magenta(4), inks[0]) * Lerp(1.0, fBlackRoot, inks[3]);
      lightness[c] = LightnessFromRelative(root * root + kGloss);
    }
    return {lightness[1], (lightness[0] - lightness[1]) * 500 / 116, (lightness[1] - lightness[2]) * 200 / 116};
  }

  /// The inks that come nearest. Black follows darkness, and gives way to chroma; the others are found one at a time.
  Inks Separate(const Lab& color, Inks inks) const {
    constexpr int kSweeps = 10;
    constexpr double kProbe = 1e-3;
    inks[3] = Square(Clamp01((75 - color[0] - 0.8 * std::hypot(color[1], color[2])) / 70));
    for (int step = 0; step < 3 * kSweeps; ++step) {
      double& ink = inks[step % 3];
      const Lab before = Print(inks);
      const double amount = std::exchange(ink, ink + kProbe);
      const Lab after = Print(inks);
      double pull = 0, strength = 0;
      for (size_t c = 0; c < 3; ++c) {
        pull += (color[c] - before[c]) * (after[c] - before[c]);
        strength += Square(after[c] - before[c]);
      }
      ink = Clamp01(amount + kProbe * pull / strength);
    }
    return inks;
  }

 private:
  std::array<HuxTriple, std::size(kOverprints)> fRoots;
  double fBlackRoot = RootOfLightness(kBlackInkLightness);
};

/// A node's place along an axis, from 0 to 1; axis 0 varies fastest.
double Coordinate(uint32_t node, uint32_t axis, uint32_t points) {
  for (; axis > 0; --axis) node /= points;
  return node % points / (points - 1.0);
}

CProfileTag MakePrintingTable(const PressModel& press) {
  std::vector<uint16_t> grid;
  for (uint32_t node = 0; node < Square(Square<uint32_t>(kInkPoints)); ++node) {
    const auto ink = [node](uint32_t axis) { return Coordinate(node, axis, kInkPoints); };
    const auto [l, a, b] = press.Print({ink(3), ink(2), ink(1), ink(0)});
    for (const double value : {l * 2.55, a + 128, b + 128}) grid.push_back(RoundTo<uint16_t>(value * 256));
  }
  return CLegacyLutTag({kToConnectionTags.begin(), kToConnectionTags.end()}, 4, 3, kInkPoints, grid);
}

void AddSeparationTables(HuxProfileBuilder& builder, const PressModel& press) {
  constexpr double kInGamut = 2;
  std::vector<uint8_t> separation, gamut;
  Inks inks{};
  for (uint32_t node = 0; node < kLabPoints * kLabPoints * kLabPoints; ++node) {
    const auto at = [node](uint32_t axis) { return Coordinate(node, axis, kLabPoints); };
    const Lab color = {at(2) * 100, at(1) * 256 - 128, at(0) * 256 - 128};
    inks = press.Separate(color, inks);
    for (const double ink : inks) separation.push_back(RoundTo<uint8_t>(ink * UINT8_MAX));
    const Lab printed = press.Print(inks);
    gamut.push_back(
        RoundTo<uint8_t>(std::hypot(printed[0] - color[0], printed[1] - color[1], printed[2] - color[2]) - kInGamut));
  }
  builder.AddTag(CLegacyLutTag({kFromConnectionTags.begin(), kFromConnectionTags.end()}, 3, 4, kLabPoints, separation));
  builder.AddTag(CLegacyLutTag({FourCC("gamt")}, 3, 1, kLabPoints, gamut));
}

std::vector<uint8_t> MakePressProfile() {
  const PressModel press;
  HuxProfileBuilder builder = StartBuiltinProfile(HuxDeviceClass::kOutput, HuxSpace::kCMYK, HuxSpace::kLab,
                                                  RenderingIntent::kRelative, "Generic Coated Web Offset");
  builder.AddTag(MakePrintingTable(press));
  AddSeparationTables(builder, press);
  return builder.Write();
}

}  // namespace

std::span<const uint8_t> DefaultPressProfile() {
  static const auto& kProfile = *new auto(MakePressProfile());
  return kProfile;
}
