/*
 * Reduces a profile's steps to its connection space to three gammas, three primaries, a white and
 * a black, and tells whether that description is exact. The steps are first sorted into fixed
 * stages, which are then evaluated at single colours and along a ramp of each channel. The single
 * colours are adapted to the media white and divided by the luminance of white, while the ramps
 * yield the gammas. For a whole profile, the result is kept in the profile's memos.
 */
#include "color/profiles/colorants.h"

#include <algorithm>
#include <cmath>
#include <variant>

#include "color/profiles/step_chain.h"
#include "color/steps/connection_steps.h"
#include "color/steps/matrix_steps.h"
#include "color/steps/table_step.h"

namespace {

constexpr uint32_t kRampIntervals = 255;
constexpr double kCurveTolerance = 0.001;

HuxTriple RunInFloats(ICCStepSpan steps, const HuxTriple& color) {
  // The stages in double precision are not clamped, so values outside 0 to 1 can arrive here and
  // are cut off before the steps run.
  const auto pinned = [&](size_t i) { return static_cast<float>(Clamp01(color[i])); };
  const auto result = RunSteps(steps, {pinned(0), pinned(1), pinned(2)});
  return {result[0], result[1], result[2]};
}

/// A profile's way to XYZ, taken apart into the stages that such a chain may have, each optional, and evaluated in
/// this order: curves A, the first matrix, curves M, the grid, curves B, the second matrix, curves C, the third
/// matrix. Curves and matrices are evaluated in double precision and without their clamps.
class ChainDecomposition {
 public:
  /// Raises "gen " for a chain that does not fit the stages.
  ChainDecomposition(const HuxProfile& profile, ICCStepChain chain) : fChain(std::move(chain)) {
    // The order matters: Take chooses a stage by what the earlier steps have already filled.
    for (const auto& step : fChain.Steps()) Take(step);
    if (profile.Header().fConnection == HuxSpace::kLab)
      fLabToXYZ = MakeLabToXYZSteps(profile.Header().fIlluminant, false);
  }

  /// Nothing but curves A and the first matrix, into XYZ.
  bool IsCurvesThenMatrix() const {
    // The last place belongs to a fourth channel, whose curve does not touch the three evaluated
    // ones. Curves B and C and the third matrix need no test, as Take fills them only behind a
    // grid or a second matrix.
    const bool hasCurvesM = std::any_of(fM.begin(), fM.end() - 1, [](const auto* curve) { return curve != nullptr; });
    return fLabToXYZ.IsEmpty() && !hasCurvesM && !fGrid && !fSecond;
  }

  HuxTriple EvaluateRGB(HuxTriple color) const {
    Apply(fA, color);
    Apply(fFirst, color);
    Apply(fM, color);
    if (fGrid) color = RunInFloats({fGrid, 1}, color);
    Apply(fB, color);
    Apply(fSecond, color);
    Apply(fC, color);
    Apply(fThird, color);
    if (!fLabToXYZ.IsEmpty()) color = RunInFloats(fLabToXYZ.Steps(), color);
    // The steps deliver XYZ as a fraction of the encoding's range; this restores the real values.
    for (double& component : color) component *= kConnectionXYZRange;
    return color;
  }

 private:
  /// By channel. A curve of a fourth channel has its place, and leaves the three that are evaluated alone.
  using Curves = std::array<const ICCStep1DTable*, 4>;

  static void Apply(const Curves& curves, HuxTriple& color) {
    for (size_t c = 0; c < color.size(); ++c) {
      if (curves[c]) color[c] = curves[c]->Evaluate(color[c]);
    }
  }

  static void Apply(const ICCStep3by4Matrix* matrix, HuxTriple& color) {
    if (matrix) color = ApplyMatrix34(matrix->Matrix(), color);
  }

  static bool IsGrid(const ICCEngineStep& step) {
    const HuxStepRecord record = step.Record();
    return std::holds_alternative<HuxGridBlock>(record) || std::holds_alternative<HuxCopyBlock>(record);
  }

  static void Require(bool fits) { HuxRequire(fits, HuxResult::kGeneral); }

  void Take(const std::unique_ptr<ICCEngineStep>& step) {
    if (const auto* matrix = step->As<ICCStep3by4Matrix>()) {
      // A matrix is the first one until a first matrix or a grid has been seen, then the second,
      // then the third. So a matrix behind a grid counts as the second even if there was no first,
      // and a fourth matrix raises.
      const ICCStep3by4Matrix*& stage = fSecond ? fThird : fFirst || fGrid ? fSecond : fFirst;
      Require(!stage);
      stage = matrix;
    } else if (const auto* curve = step->As<ICCStep1DTable>()) {
      // The latest stage passed decides: curves go to A at the start, to M behind the first
      // matrix, to B behind a grid and to C behind a second matrix. Two curves for one channel in
      // the same stage raise.
      Curves& curves = fSecond ? fC : fGrid ? fB : fFirst ? fM : fA;
      Require(curve->Channel() < curves.size() && !curves[curve->Channel()]);
      curves[curve->Channel()] = curve;
    } else {
      Require(IsGrid(*step) && !fGrid && !fSecond);
      // The address of the owning pointer is kept, not that of the step, because EvaluateRGB
      // passes it on as a span of one step.
      fGrid = &step;
    }
  }

  // Owns the steps that the pointers below refer to, so it must stay unchanged as long as they are
  // used.
  ICCStepChain fChain;
  Curves fA{}, fM{}, fB{}, fC{};
  const ICCStep3by4Matrix *fFirst = nullptr, *fSecond = nullptr, *fThird = nullptr;
  /// A multidimensional table, or a copy of one channel into the others.
  const std::unique_ptr<ICCEngineStep>* fGrid = nullptr;
  // Empty unless the connection space is Lab.
  ICCStepChain fLabToXYZ;
};

struct GammaFit {
  double gamma;
  bool isExact;
};

// Expects 256 values, of which number i belongs to the input i / 255. Both ends are left out of
// the fit and of the check, so log(x) below is not zero.
GammaFit FitChannelGamma(std::span<const double> curve) {
  const auto follows = [&](auto error) {
    for (uint32_t i = 1; i < kRampIntervals; ++i) {
      if (std::abs(error(double(i) / kRampIntervals, curve[i])) > kCurveTolerance) return false;
    }
    return true;
  };
  const auto sRGB = [](double x) { return x <= 0.03928 ? x / 12.92 : std::pow((x + 0.055) / 1.055, 2.4); };
  // The sRGB curve is no pure power, so it is reported as 2.2 but not as exact.
  if (follows([&](double x, double y) { return y - sRGB(x); })) return {2.2, false};

  // The shadows are left out, where many profiles limit the slope.
  constexpr double kShadowSlope = 1.0 / 8;
  double sum = 0, count = 0;
  for (uint32_t i = 1; i < kRampIntervals; ++i) {
    const double x = double(i) / kRampIntervals;
    // At x = 0.5, values up to 0.0625 are skipped. This also keeps zero and negative values away
    // from the logarithm.
    if (curve[i] <= x * kShadowSlope) continue;
    // Each point votes for its own exponent: 0.25 at x = 0.5 gives 2. The gamma is the mean of
    // them, or 1 if no point is left.
    sum += std::log(curve[i]) / std::log(x);
    ++count;
  }
  const double gamma = count > 0 ? sum / count : 1;
  // Both sides are raised to the slope before they are compared, so a limited slope in the shadows
  // does not spoil exactness. For gamma 2.2 at x = 0.1, the power 0.0063 becomes 0.0125, and so
  // does any smaller y.
  return {gamma, follows([=](double x, double y) {
            return std::max(y, x * kShadowSlope) - std::max(std::pow(x, gamma), x * kShadowSlope);
          })};
}

// Raises one channel from 0 to 1 with the others at 0, and reduces each resulting colour to one
// number for the fit.
GammaFit FitChannel(const ChainDecomposition& chain, size_t channel) {
  std::array<HuxTriple, kRampIntervals + 1> ramp;
  for (uint32_t i = 0; i <= kRampIntervals; ++i) {
    HuxTriple color{};
    color[channel] = double(i) / kRampIntervals;
    ramp[i] = chain.EvaluateRGB(color);
  }
  std::array<double, kRampIntervals + 1> curve;
  ProjectOntoSegment(ramp, curve);
  return FitChannelGamma(curve);
}

std::optional<HuxMatrix34> ReadAdaptationTag(const HuxProfile& profile) {
  constexpr uint32_t kTag = FourCC("chad"), kSize = kTagHeaderSize + 9 * sizeof(int32_t);
  // A tag of another type or size counts as absent. The type is tested first, so that the result
  // of FindTag is used only for a tag that was found.
  if (profile.TagType(kTag) != FourCC("sf32") || profile.FindTag(kTag)->fSize != kSize) return std::nullopt;
  const HuxTagDataLock tag(profile, kTag);
  HuxStream stream = tag.Stream();
  stream.Skip(kTagHeaderSize);
  HuxMatrix34 matrix;
  // Braces evaluate their items from left to right, which keeps the reads in the order of the
  // stream.
  for (auto& row : matrix) row = {stream.ReadFixed(), stream.ReadFixed(), stream.ReadFixed()};
  return matrix;
}

HuxMatrix34 Required(const std::optional<HuxMatrix34>& matrix) {
  RequireProfile(matrix.has_value());
  return *matrix;
}

/// From the connection space back to the colours that the device really has.
HuxMatrix34 MediaWhiteAdaptation(const HuxProfile& profile) {
  const HuxTriple media = FromFixed(profile.MediaWhitePoint()), illuminant = FromFixed(profile.Header().fIlluminant);
  RequireProfile(std::ranges::min(media) > 0 && std::ranges::min(illuminant) > 0);
  const HuxMatrix34 ratios =
      DiagonalMatrix34({media[0] / illuminant[0], media[1] / illuminant[1], media[2] / illuminant[2]});

  // The tag, if there is one, takes precedence in every version, and one that cannot be inverted
  // raises. Without it, version 2 gets a Bradford adaptation from the illuminant to the media
  // white, and other versions just the ratios.
  if (const auto adaptation = ReadAdaptationTag(profile))
    return MultiplyMatrix34(Required(InvertMatrix34(*adaptation)), ratios);
  return profile.Header().MajorVersion() == 2 ? Required(BradfordAdaptationMatrix(illuminant, media)) : ratios;
}

/// Takes the glow of black out of the primaries, and scales them to add up to white again. False if they are coplanar.
bool RemoveBlack(HuxColorants& colorants) {
  // Works on a copy, so that the colorants stay as they were if there is no inverse.
  auto primaries = colorants.fPrimaries;
  for (HuxTriple& primary : primaries) std::ranges::transform(primary, colorants.fBlack, primary.begin(), std::minus());
  const auto toRGB = InvertMatrix34(Matrix34OfColumns(primaries));
  if (!toRGB) return false;

  const HuxTriple black = ApplyMatrix34(*toRGB, colorants.fBlack);
  for (size_t k = 0; k < 3; ++k) {
    for (size_t i = 0; i < 3; ++i) colorants.fPrimaries[k][i] = primaries[k][i] * (1 + black[i]);
  }
  return true;
}

}  // namespace

HuxColorantAnalysis AnalyzeColorantsOfChain(const HuxProfile& profile, ICCStepChain steps) {
  const ChainDecomposition chain(profile, std::move(steps));
  const HuxMatrix34 adaptation = MediaWhiteAdaptation(profile);
  // Dividing by this gives white a luminance of 1.
  const double luminance = ApplyMatrix34(adaptation, chain.EvaluateRGB({1, 1, 1}))[1];
  const auto colorOf = [&](const HuxTriple& rgb) {
    const HuxTriple xyz = ApplyMatrix34(adaptation, chain.EvaluateRGB(rgb));
    return HuxTriple{xyz[0] / luminance, xyz[1] / luminance, xyz[2] / luminance};
  };

  HuxColorants colorants = {.fPrimaries = {colorOf({1, 0, 0}), colorOf({0, 1, 0}), colorOf({0, 0, 1})},
                            .fWhite = colorOf({1, 1, 1}),
                            .fBlack = colorOf({0, 0, 0})};
  for (double& component : colorants.fBlack) component = std::max(component, 0.0);
  // RemoveBlack stands first because it changes the primaries, which must happen even if a later
  // condition fails.
  bool isExact = RemoveBlack(colorants) && profile.Space() == HuxSpace::kRGB && chain.IsCurvesThenMatrix();
  for (size_t channel = 0; channel < 3; ++channel) {
    const GammaFit fit = FitChannel(chain, channel);
    colorants.fGammas[channel] = fit.gamma;
    isExact &= fit.isExact;
  }
  return {colorants, isExact};
}

const HuxColorantAnalysis& AnalyzeColorants(const HuxProfile& profile) {
  return Memoized(profile.Memos().fColorants, [&] {
    // Checked before the chain is built, so that Lab, which has three channels too, is turned away
    // early.
    RequireProfile(ChannelsOfSpace(profile.Space()) == 3 && profile.Space() != HuxSpace::kLab);
    ICCStepChain chain = BuildStepChain(profile, {});
    // Simplified before it is sorted, as a stage takes only one matrix, or one curve per channel.
    chain.Simplify();
    return AnalyzeColorantsOfChain(profile, std::move(chain));
  });
}
