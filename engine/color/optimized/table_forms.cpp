/*
 * Turns a transform into a grid of bytes that is interpolated for each pixel. A recipe, found by
 * kind and spaces, gives the grid's size and the curves that make it accurate. `TableBuilder`
 * holds the lookup record and the node positions, and its curves must be set before `Build`
 * samples and writes the slices. An XYZ end is sampled as Lab. The Lab gamut check uses the same
 * builder but fills the grid with how far colours move in a round trip.
 */
#include <algorithm>
#include <cmath>
#include <optional>
#include <utility>

#include "color/core/globals.h"
#include "color/optimized/forms.h"
#include "color/optimized/optimized_forms.h"
#include "color/optimized/sliced_grid.h"
#include "color/optimized/spacing_curve.h"
#include "color/profiles/built_in.h"
#include "color/routines/routine_table.h"
#include "color/transforms/between_profiles.h"
#include "color/transforms/sampling.h"

namespace {

using enum HuxSpace;
using enum HuxTransformKind;

/// What makes a coarse grid accurate.
enum class Curves {
  kNone,
  kInkInput,       ///< The nodes of each ink are evenly spaced in Lab.
  kNeutralInput,   ///< The nodes of all three axes are evenly spaced in the result for greys.
  kNeutralOutput,  ///< The grid holds RGB in a form in which greys rise with L.
};

// `points` is the number of nodes on each axis, so the size grows with the number of channels: 16
// points make 65536 nodes for CMYK, while 25 make 15625 for three channels. `hasSimplex` says
// whether a precise request changes the interpolation.
struct Recipe {
  HuxTransformKind kind;
  HuxSpace src;
  HuxSpace dst;
  uint32_t points;
  Curves curves = Curves::kNone;
  bool hasSimplex = false;
};

// Has a name of its own because the round-trip check and its noise measurement use it directly,
// without a search.
constexpr Recipe kLabGamutRecipe = {kGamutCheck, kLab, kGray, 33};

constexpr Recipe kRecipes[] = {
    {kConversion, kCMYK, kCMYK, 16},
    {kConversion, kCMYK, kLab, 9, Curves::kInkInput},
    {kConversion, kCMYK, kRGB, 9, Curves::kNone, true},
    {kConversion, kCMYK, kXYZ, 9, Curves::kInkInput, true},
    {kConversion, kLab, kLab, 25},
    {kConversion, kLab, kRGB, 25, Curves::kNeutralOutput, true},
    {kConversion, kLab, kXYZ, 25},
    {kConversion, kRGB, kCMYK, 25},
    {kConversion, kRGB, kGray, 16, Curves::kNeutralInput},
    {kConversion, kRGB, kLab, 25, Curves::kNeutralInput},
    {kConversion, kRGB, kRGB, 16, Curves::kNeutralInput, true},
    {kConversion, kRGB, kXYZ, 25, Curves::kNeutralInput, true},
    {kConversion, kXYZ, kCMYK, 25},
    {kConversion, kXYZ, kRGB, 25, Curves::kNeutralOutput, true},
    {kGamutCheck, kCMYK, kGray, 16},
    kLabGamutRecipe,
    {kGamutCheck, kRGB, kGray, 32},
};

// The result points into the constant array, so it stays valid for the whole run of the program.
// It is null if no recipe fits.
const Recipe* FindRecipe(const HuxTransform& source) {
  const auto recipe = std::ranges::find_if(kRecipes, [&](const Recipe& r) {
    return r.kind == source.Kind() && r.src == source.SrcSpace() && r.dst == source.DstSpace();
  });
  return recipe == std::end(kRecipes) ? nullptr : recipe;
}

/// A conversion or gamut check through a grid of bytes.
class HuxOptimizedTable final : public HuxTransform {
 public:
  HuxOptimizedTable(HuxGlobals& globals, const HuxTransformTraits& traits, const HuxTableRecord& table,
                    size_t sliceBytes)
      : HuxTransform(globals, traits), fTable(table), fGrid(globals, table.fPoints, sliceBytes) {}

  HuxSlicedGrid& Grid() { return fGrid; }

 private:
  // The slices stay in the scratch store between uses, and the record's pointers hold only from
  // here until `Purge`.
  void Restore() override { fTable.fSlices = fGrid.Load(); }
  void Purge() noexcept override { fGrid.Unload(); }

  void Convert(const void* src, void* dst, size_t count) const override {
    // The flag is read at each conversion and not stored, so the same table can give graded
    // results within a `GradedGamutScope` and two levels outside it.
    if (Kind() == kGamutCheck) return HuxRoutines().RowGamut(src, dst, count, fTable, HuxGlobals::fTwoLevelGamut);
    HuxRoutines().RowThroughTable(src, dst, count, fTable);
  }

  HuxTableRecord fTable;
  HuxSlicedGrid fGrid;
};

/// Starts with evenly spaced nodes and no curves.
class TableBuilder {
 public:
  TableBuilder(const Recipe& recipe, bool precise)
      : fTable{LayoutOfSpace(recipe.src, HuxDepth::k8), LayoutOfSpace(recipe.dst, HuxDepth::k8), recipe.points,
               precise && recipe.hasSimplex},
        fNodes(ChannelsOfSpace(recipe.src), UniformNodes(recipe.points)),
        fOutputs(ChannelsOfSpace(recipe.dst)) {
    const bool isFromBytes = fTable.fSimplex && recipe.src == kCMYK && recipe.dst == kRGB;
    for (uint32_t byte = 0; byte <= UINT8_MAX; ++byte) {
      for (uint32_t axis = 0; axis < Axes(); ++axis) {
        // On a Lab source, the bytes of a* and b* widen to a scale of their own, so they need
        // another function than L*.
        const uint16_t value = recipe.src == kLab && axis > 0 ? WidenChroma(byte) : Widen8To15(byte);
        fTable.fPositions[axis][byte] = isFromBytes ? byte * BytePositionStep() : fTable.PositionOf(value, Axes());
      }
      fTable.fOutputCurve[byte] = byte;
    }
  }

  uint32_t Axes() const { return fNodes.size(); }

  /// Inks into RGB within a simplex find their place from the bytes alone, 1028 to a byte for nine points: 255 lands
  /// just short of the last node.
  uint32_t BytePositionStep() const { return (fTable.fPoints - 1) * kHuxOne16 / UINT8_MAX; }

  // Changes both sides of the grid together: a byte is looked up at the curve's value, and each
  // node is sampled at the input where the curve reaches that node. If the curve takes an input of
  // 8192 to 16384, the middle of 25 nodes is sampled at 8192. Call it once per axis at most, since
  // a second call would move nodes already moved.
  void SetInputCurve(uint32_t axis, const HuxSpacingCurve& curve) {
    std::ranges::transform(curve, fTable.fPositions[axis].begin(),
                           [&](uint16_t v) { return fTable.PositionOf(v, Axes()); });
    const HuxInverseCurve inverse = HuxInvertCurve(curve);
    for (uint16_t& node : fNodes[axis]) node = HuxInverseAt(inverse, node);
  }

  // Applied after the lookup, so the caller must have put the grid's values through the inverse of
  // this curve.
  void SetOutputCurve(const HuxSpacingCurve& curve) {
    std::ranges::transform(curve, fTable.fOutputCurve.begin(), Narrow15To8);
  }

  /// The colours of one slice's nodes.
  HuxColors16 Slice(uint32_t slice) const {
    auto axes = fNodes;
    // The first axis shrinks to a single node, and the others keep all theirs.
    axes[0] = {fNodes[0][slice]};
    return GridColors(axes);
  }

  /// `bytesOf` is given the colours of each slice, and returns their nodes.
  template <class BytesOf>
  HuxTransformRef Build(HuxGlobals& globals, const HuxTransformTraits& traits, BytesOf bytesOf) const {
    // `bytesOf` must return one byte per output for each node, which is the slice size set here.
    // Nine points of CMYK into three channels give 729 nodes and 2187 bytes.
    const auto result = std::make_shared<HuxOptimizedTable>(globals, traits, fTable, Slice(0).size() * fOutputs);
    for (uint32_t slice = 0; slice < fTable.fPoints; ++slice) result->Grid().Write(slice, bytesOf(Slice(slice)));
    return result;
  }

 private:
  HuxTableRecord fTable;
  std::vector<std::vector<uint16_t>> fNodes;
  uint32_t fOutputs;
};

/// The transform with Lab in place of an XYZ end.
HuxTransformRef ThroughLab(const HuxTransformRef& source) {
  // Converts between two built-in profiles; joined to the source, it replaces the XYZ end and
  // leaves the other as it was.
  const auto standard = [&](HuxBuiltin from, HuxBuiltin to) {
    HuxGlobals& globals = source->Globals();
    return MakeTransformBetweenProfiles(*BuiltinProfile(globals, from), BuiltinProfile(globals, to).get());
  };
  if (source->SrcSpace() == kXYZ) return ConcatTransforms(standard(HuxBuiltin::kLab, HuxBuiltin::kFlatXYZ), source);
  if (source->DstSpace() == kXYZ) return ConcatTransforms(source, standard(HuxBuiltin::kFlatXYZ, HuxBuiltin::kLab));
  return source;
}

/// How bright the results are for the greys of an RGB or Lab source.
HuxSpacingCurve NeutralCurve(HuxTransform& transform) {
  constexpr int32_t kStrength = 2;
  HuxColors16 greys;
  // The identity curve supplies the 16-bit value of each byte, so entry i of the result belongs to
  // byte i.
  for (const uint16_t v : HuxIdentityCurve()) {
    greys.push_back(transform.SrcSpace() == kLab ? HuxColor16{v, kHuxNeutral16, kHuxNeutral16} : HuxColor16{v, v, v});
  }
  HuxSpacingCurve curve;
  std::ranges::transform(SampleTransform(transform, greys), curve.begin(), [&](const HuxColor16& c) {
    // 0.3, 0.59 and 0.11.
    return Pin15(transform.DstSpace() == kRGB ? (c[0] * 4915 + c[1] * 9667 + c[2] * 1802 + 8192) >> 14 : c[0]);
  });
  // A curve that falls anywhere cannot be inverted, so the identity replaces it.
  return HuxSmoothCurve(HuxCurveIsMonotone(curve) ? curve : HuxIdentityCurve(), kStrength);
}

/// How near one ink alone leaves the colour to the paper's.
HuxSpacingCurve InkCurve(HuxTransform& toLab, uint32_t ink) {
  constexpr int32_t kStrength = 8;
  HuxColors16 ramp;
  for (const uint16_t v : HuxIdentityCurve())
    ramp.emplace_back(HuxColor16{kHuxOne16, kHuxOne16, kHuxOne16, kHuxOne16})[ink] = v;
  ramp = SampleTransform(toLab, ramp);

  // In 64 bits, because a distance of up to 98304 is multiplied by 32768 below.
  const auto distance = [&paper = ramp.back()](const HuxColor16& c) -> int64_t {
    return std::abs(c[0] - paper[0]) + std::abs(c[1] - paper[1]) + std::abs(c[2] - paper[2]);
  };
  HuxSpacingCurve curve = HuxIdentityCurve();
  // An ink that leaves no trace would divide by zero, and one whose solid is not the farthest from
  // the paper would give values below 0. Both keep the identity. Otherwise a tint at half the
  // solid's distance gets 16384.
  if (const int64_t solid = distance(ramp[0]); solid > 0 && distance(std::ranges::max(ramp, {}, distance)) == solid) {
    std::ranges::transform(ramp, curve.begin(),
                           [&](const HuxColor16& c) { return kHuxOne16 - distance(c) * kHuxOne16 / solid; });
  }
  return HuxSmoothCurve(HuxCurveIsMonotone(curve) ? curve : HuxIdentityCurve(), kStrength);
}

/// While it lives, gamut checks on this thread tell how far within the gamut a colour lies.
class GradedGamutScope : dng_uncopyable {
 public:
  // Remembers the earlier value and puts it back at the end, so scopes can be nested.
  GradedGamutScope() : fBefore(std::exchange(HuxGlobals::fTwoLevelGamut, false)) {}
  ~GradedGamutScope() { HuxGlobals::fTwoLevelGamut = fBefore; }

 private:
  bool fBefore;
};

double DeltaE(const HuxColor16& a, const HuxColor16& b) {
  // L* spreads 0..100 over 32768, and a* and b* take 128 steps per unit. A difference of 983 in L*
  // and 512 in a* is thus about 3 and 4, together 5.
  constexpr double kPerLightness = kHuxOne16 / 100.0, kPerChroma = 128;
  return std::hypot((a[0] - b[0]) / kPerLightness, (a[1] - b[1]) / kPerChroma, (a[2] - b[2]) / kPerChroma);
}

/// The most that a colour still moves once two round trips have brought it within the gamut.
double RoundTripNoise(HuxTransform& roundTrip, const TableBuilder& builder) {
  double noise = 0;
  for (uint32_t slice = 0; slice < kLabGamutRecipe.points; ++slice) {
    // The first trips move colours into the gamut, which is a real change. Only what a third trip
    // still adds is counted as noise, and the largest value over all nodes is returned.
    const HuxColors16 twice = SampleTransform(roundTrip, SampleTransform(roundTrip, builder.Slice(slice)));
    const HuxColors16 thrice = SampleTransform(roundTrip, twice);
    for (size_t i = 0; i < twice.size(); ++i) noise = std::max(noise, DeltaE(twice[i], thrice[i]));
  }
  return noise;
}

}  // namespace

bool HasTableForm(const HuxTransform& source) {
  // Only the flat XYZ suits, because `ThroughLab` joins that one to the source.
  const auto suits = [](const HuxSide& side) { return side.fSpace != kXYZ || side.fFlatXYZ; };
  return FindRecipe(source) && suits(source.Traits().fSrc) && suits(source.Traits().fDst);
}

HuxTransformRef MakeTableForm(const HuxTransformRef& source, bool precise) {
  const Recipe& recipe = *FindRecipe(*source);
  const HuxTransformRef sampled = ThroughLab(source);
  const HuxUse use(*sampled);
  // Must live until `Build` returns, since a gamut check is sampled there and the grid needs
  // graded values to interpolate.
  const GradedGamutScope graded;

  TableBuilder builder(recipe, precise);
  std::optional<HuxInverseCurve> toCurveSpace;
  if (recipe.curves == Curves::kNeutralOutput) {
    const HuxSpacingCurve curve = NeutralCurve(*sampled);
    builder.SetOutputCurve(curve);
    // The grid stores values taken back through the curve, and the output curve set above restores
    // them.
    toCurveSpace = HuxInvertCurve(curve);
  } else if (recipe.curves != Curves::kNone) {
    for (uint32_t axis = 0; axis < builder.Axes(); ++axis) {
      builder.SetInputCurve(axis,
                            recipe.curves == Curves::kInkInput ? InkCurve(*sampled, axis) : NeutralCurve(*sampled));
    }
  }

  // The space of the sampled transform, not of the recipe: for a transform into XYZ, the grid
  // holds Lab bytes.
  const HuxSpace space = sampled->DstSpace();
  return builder.Build(source->Globals(), OptimizedTraits(*source), [&](HuxColors16 colors) {
    std::vector<uint8_t> bytes;
    for (const HuxColor16& color : SampleTransform(*sampled, std::move(colors))) {
      for (uint32_t c = 0; c < ChannelsOfSpace(space); ++c) {
        const uint16_t value = toCurveSpace ? HuxInverseAt(*toCurveSpace, color[c]) : color[c];
        bytes.push_back(space == kLab && c > 0 ? NarrowChroma(value) : Narrow15To8(value));
      }
    }
    return bytes;
  });
}

HuxTransformRef HuxMakeLabGamutCheck(const HuxTransformRef& roundTrip) {
  // In delta E beyond the noise. A colour that moves just so far lies on the boundary.
  constexpr double kTolerance = 2, kLevelsPerDeltaE = 32, kBoundary = 128;
  const HuxUse use(*roundTrip);
  const TableBuilder builder(kLabGamutRecipe, false);
  const double threshold = RoundTripNoise(*roundTrip, builder) + kTolerance;

  return builder.Build(roundTrip->Globals(), {kGamutCheck, {kLab}, {kGray}, true}, [&](const HuxColors16& colors) {
    std::vector<uint8_t> bytes(colors.size());
    std::ranges::transform(colors, SampleTransform(*roundTrip, colors), bytes.begin(),
                           [&](const auto& a, const auto& b) {
                             // A colour that moves by exactly the threshold gets 128, and smaller
                             // moves get more. With a noise of 0.5 the threshold is 2.5, so a move
                             // of 1.5 gives 160 and one of 4.5 gives 64.
                             return RoundTo<uint8_t>((threshold - DeltaE(a, b)) * kLevelsPerDeltaE + kBoundary);
                           });
    return bytes;
  });
}
