/*
 * Turns a lookup-table tag, of two legacy layouts or two modular ones, into a chain of steps. The
 * chain grows at its end as elements are read, while corrections for the encoding of Lab input go
 * to its front. The methods share one stream position, one grid shape and the chain, so their
 * order matters: the grid's points must be known before a grid is appended or a position in it is
 * computed. Lab output is rescaled last.
 */
#include <algorithm>
#include <cmath>

#include "color/profiles/curve_tags.h"
#include "color/profiles/step_chain.h"
#include "color/routines/samples.h"
#include "color/steps/grid_step.h"
#include "color/steps/matrix_steps.h"

namespace {

// Tables have 0 for a and b at 128/255 or at 32768/65535, and white at 1 or at 65280/65535; the steps around them
// have 0.5 and 1. These are the factors on the way into a table.
constexpr double kChromaGain8 = 256.0 / 255;
constexpr double kChromaGain16 = 65536.0 / 65535;
// Equal to 65280 / 65535, which is 255 * 256 over 255 * 257.
constexpr double kLightnessGain16 = 256.0 / 257;

/// How far a matrix's white may miss the illuminant and still be taken to mean it.
constexpr double kWhiteTolerance = 0.001;

class LutReader {
 public:
  LutReader(HuxStream tag, const HuxTagContext& context) : fTag(tag), fContext(context) {}

  ICCStepChain Read() {
    const auto type = fTag.Read<uint32_t>();
    fTag.Seek(kTagHeaderSize);
    fShape = {fContext.fInput, fTag.Read<uint8_t>(), fTag.Read<uint8_t>()};
    RequireProfile(fShape.fInputs == ChannelsOfSpace(fContext.fInput) &&
                   fShape.fOutputs == ChannelsOfSpace(fContext.fOutput));
    switch (type) {
      case FourCC("mft1"): ReadLegacyLut(1); break;
      case FourCC("mft2"): ReadLegacyLut(2); break;
      case FourCC("mAB "): ReadModularLut(true); break;
      case FourCC("mBA "): ReadModularLut(false); break;
      default: RequireProfile(false);
    }
    if (fContext.fOutput == HuxSpace::kLab) AppendLabOutput(type == FourCC("mft2") && fContext.fOutputIsConnection);
    return std::move(fChain);
  }

 private:
  ICCTableStep Scale(uint32_t channel, double factor) const {
    return MakeScaleTableStep(channel, factor, fContext.fOverRange);
  }

  HuxMatrix34 ReadMatrix(bool hasOffsets) {
    HuxMatrix34 matrix{};
    for (auto& row : matrix) row = {fTag.ReadFixed(), fTag.ReadFixed(), fTag.ReadFixed()};
    // The offsets follow the nine coefficients, hence a second loop.
    for (auto& row : matrix) row[kOffsetColumn] = hasOffsets ? fTag.ReadFixed() : 0;
    return matrix;
  }

  // One byte gives the points of every axis. The layout with 8-bit samples has 256 entries in each
  // table and stores no counts.
  void ReadLegacyLut(uint32_t sampleBytes) {
    fShape.fPoints.fill(fTag.Read<uint8_t>());
    fTag.Skip(1);
    const HuxMatrix34 matrix = ReadMatrix(false);
    const uint32_t inputEntries = sampleBytes == 1 ? 256 : fTag.Read<uint16_t>();
    const uint32_t outputEntries = sampleBytes == 1 ? 256 : fTag.Read<uint16_t>();

    // The matrix is read in any case, to get past it, but is applied to XYZ input alone.
    if (fContext.fInput == HuxSpace::kXYZ) fChain.Append(MakeMatrixStep(matrix, fContext.fOverRange));
    AppendLegacyTables(fShape.fInputs, inputEntries, sampleBytes);
    if (fContext.fInput == HuxSpace::kLab) {
      // The adaptation traces values through the input tables, so these must be in the chain
      // already, and the grid not yet.
      fContext.fInputIsConnection ? AdaptToLabEncoding(sampleBytes) : PrependChromaGain(kChromaGain8);
    }
    AppendGrid(sampleBytes);
    AppendLegacyTables(fShape.fOutputs, outputEntries, sampleBytes);
  }

  void AppendLegacyTables(uint32_t channels, uint32_t entries, uint32_t sampleBytes) {
    for (uint32_t channel = 0; channel < channels; ++channel) {
      auto table = MakeTableFromSamples(channel, ReadTableSamples(fTag, entries, sampleBytes), {fContext.fOverRange});
      // Three passes over a little more than a stair on each side.
      if (sampleBytes == 1) table->Smooth(8, 3);
      fChain.Append(std::move(table));
    }
  }

  /// The elements come in the order A curves, grid, M curves, matrix, B curves, or the other way round.
  void ReadModularLut(bool fromA) {
    fTag.Skip(2);
    const auto offset = [this] { return fTag.Read<uint32_t>(); };
    // Declarators are evaluated one after the other, so the offsets are read in the order of the
    // names. An offset of 0 means that the element is absent.
    const uint32_t b = offset(), matrix = offset(), m = offset(), grid = offset(), a = offset();
    if (fContext.fInput == HuxSpace::kLab) PrependChromaGain(kChromaGain8);
    if (fromA) {
      AppendCurves(a, fShape.fInputs, true);
      AppendModularGrid(grid);
      AppendCurves(m, fShape.fOutputs, false);
      AppendModularMatrix(matrix, true);
      AppendCurves(b, fShape.fOutputs, true);
    } else {
      AppendCurves(b, fShape.fInputs, true);
      AppendModularMatrix(matrix, false);
      AppendCurves(m, fShape.fInputs, true);
      AppendModularGrid(grid);
      AppendCurves(a, fShape.fOutputs, false);
    }
    RequireProfile(!fChain.IsEmpty());
  }

  void AppendCurves(uint32_t offset, uint32_t channels, bool regularize) {
    if (offset == 0) return;
    fTag.Seek(offset);
    for (uint32_t channel = 0; channel < channels; ++channel) {
      // Each curve starts at a multiple of 4 bytes from the first. Unsigned wraparound gives the
      // padding: with offset 32 and position 46, -14 modulo 4 is 2, which leads to 48.
      fTag.Skip((offset - fTag.Position()) % 4);
      fChain.Append(ReadCurveStep(fTag, channel, {fContext.fOverRange, regularize, fContext.fTrimTails}));
    }
  }

  void AppendModularMatrix(uint32_t offset, bool fromA) {
    if (offset == 0) return;
    RequireProfile((fromA ? fShape.fOutputs : fShape.fInputs) == 3);
    fTag.Seek(offset);
    HuxMatrix34 matrix = ReadMatrix(true);
    const HuxTriple white = ToConnectionXYZ(fContext.fIlluminant);
    if (fromA && fContext.fOutput == HuxSpace::kXYZ && fContext.fOutputIsConnection) {
      ScaleRowsToWhite(matrix, white, kWhiteTolerance);
    } else if (!fromA && fContext.fInput == HuxSpace::kXYZ && fContext.fInputIsConnection) {
      // This matrix leads away from XYZ, so its white is corrected in the inverse. If an inversion
      // fails, the matrix stays as read.
      auto toXYZ = InvertMatrix34(matrix);
      if (toXYZ && ScaleRowsToWhite(*toXYZ, white, kWhiteTolerance)) matrix = InvertMatrix34(*toXYZ).value_or(matrix);
    }
    fChain.Append(MakeMatrixStep(matrix, fContext.fOverRange));
  }

  void AppendModularGrid(uint32_t offset) {
    constexpr uint32_t kPointBytes = 16;
    // Without a grid, nothing changes the number of channels.
    if (offset == 0) return RequireProfile(fShape.fInputs == fShape.fOutputs);
    fTag.Seek(offset);
    std::ranges::copy(fTag.ReadBytes(kPointBytes).first(fShape.fInputs), fShape.fPoints.begin());
    const auto sampleBytes = fTag.Read<uint8_t>();
    fTag.Skip(3);
    AppendGrid(sampleBytes);
  }

  void AppendGrid(uint32_t sampleBytes) {
    std::vector<uint16_t> samples = ReadTableSamples(fTag, GridSampleCount(fShape), sampleBytes);
    if (fShape.fInputs == 1) return AppendGridAsCurves(samples);
    if (fContext.fMaximumBlack && fShape.fOutputs == 3) NeutralizeSolidBlack(samples, *fContext.fMaximumBlack);
    fChain.Append(std::make_unique<ICCStepMDTable>(fShape, std::move(samples), fContext.fOverRange));
  }

  void AppendGridAsCurves(std::span<const uint16_t> samples) {
    fChain.Append(Make1toNCopyStep(fShape.fOutputs));
    std::vector<uint16_t> curve(fShape.fPoints[0]);
    for (uint32_t output = 0; output < fShape.fOutputs; ++output) {
      // Outputs are interleaved: with three, the first curve takes samples 0, 3, 6 and so on.
      for (size_t i = 0; i < curve.size(); ++i) curve[i] = samples[i * fShape.fOutputs + output];
      fChain.Append(MakeTableFromSamples(output, curve, {}));
    }
  }

  /// For a grid from CMYK to Lab, where black varies fastest.
  void NeutralizeSolidBlack(std::span<uint16_t> samples, uint16_t blackPoint) const {
    // A run along black has 3 samples for each point: with 9 points `ramp` is 27 and `solid` is
    // 24, the lightness of full black without other inks.
    const size_t ramp = fShape.fPoints[3] * 3, solid = ramp - 3;
    // Leaves a grid alone if full black is no darker than its first node, which has no ink.
    if (samples[solid] >= samples[0]) return;
    const std::array<uint16_t, 3> black = {RoundTo<uint16_t>(blackPoint * 0.99 * UINT16_MAX / kHuxOne16), 0x8000,
                                           0x8000};
    for (size_t node = solid; node < samples.size(); node += ramp) std::ranges::copy(black, &samples[node]);
  }

  void PrependChromaGain(double gain) {
    if (gain != 1) fChain.Prepend(Scale(1, gain)).Prepend(Scale(2, gain));
  }

  /// Where a Lab value lands in the grid, along one of its axes, after the steps so far.
  double GridPosition(uint32_t channel, double lightness, double chroma) const {
    const auto l = static_cast<float>(lightness), c = static_cast<float>(chroma);
    // A result of 0.5 among 17 points is position 8.
    return RunSteps(fChain.Steps(), {l, c, c})[channel] * (fShape.fPoints[channel] - 1.0);
  }

  /// Makers of profiles disagree on the encoding of Lab, but all mean white and the neutral axis to fall on nodes.
  void AdaptToLabEncoding(uint32_t sampleBytes) {
    const uint32_t points = fShape.fPoints[0];
    const double usualGain = sampleBytes == 1 ? kChromaGain8 : kChromaGain16;
    // With fewer than three points there is no inner node to test, so 16-bit tables are taken to
    // have white at 65280.
    if (sampleBytes == 2 && (points < 3 || ExpectsWhiteAt65280())) fChain.Prepend(Scale(0, kLightnessGain16));
    if (points < 3) return PrependChromaGain(usualGain);

    PrependChromaGain(DetectChromaGain().value_or(usualGain));
    const double positions[] = {GridPosition(1, 1, 0.5), GridPosition(2, 1, 0.5)};
    SnapToNode(1, positions[0]);
    SnapToNode(2, positions[1]);
  }

  bool ExpectsWhiteAt65280() const {
    // Halfway between 65280 and 65535. The test sends 65280 / 65535 through the input tables and
    // asks whether it comes out at this level or above.
    constexpr double kMidway = 65407.5 / 65535;
    return GridPosition(0, kLightnessGain16, 0.5) / (fShape.fPoints[0] - 1) >= kMidway;
  }

  /// The one that brings neutral nearest to a node, if near enough.
  std::optional<double> DetectChromaGain() const {
    std::optional<double> best;
    // A quarter of the distance between nodes is the limit. With 16 points and input tables that
    // change nothing, neutral lies near 7.5 for each gain, so none qualifies and the caller's
    // usual gain applies.
    double bestDistance = 0.25;
    for (const double gain : {1.0, kChromaGain16, kChromaGain8}) {
      const double position = GridPosition(1, 1, 0.5 * gain);
      if (const double distance = std::abs(position - std::round(position)); distance < bestDistance) {
        best = gain;
        bestDistance = distance;
      }
    }
    return best;
  }

  void SnapToNode(uint32_t channel, double position) {
    // Keeps neutral off the end nodes; the negated form also rejects a position that is not a
    // number.
    if (!(position > 0.5 && position < fShape.fPoints[channel] - 1.5)) return;
    const double gain = std::round(position) / position, change = std::abs(gain - 1);
    // Position 7.95 needs a gain of 8 / 7.95, a change of about 0.6 percent and within the limit;
    // 7.9 would need 1.3 percent and is left. A change below half a unit of the table is not worth
    // a step.
    if (change <= 0.01 && change * ICCStep1DTable::kFixedUnit >= 0.5) fChain.Append(Scale(channel, gain));
  }

  // Undoes the encoding of the table: 65280 / 65535 becomes 1 in the legacy 16-bit case, and 128 /
  // 255 becomes 0.5 in the others.
  void AppendLabOutput(bool isLegacy16) {
    if (isLegacy16) fChain.Append(Scale(0, 1 / kLightnessGain16));
    const double gain = 1 / (isLegacy16 ? kChromaGain16 : kChromaGain8);
    fChain.Append(Scale(1, gain)).Append(Scale(2, gain));
  }

  HuxStream fTag;
  const HuxTagContext& fContext;
  HuxGridShape fShape;
  ICCStepChain fChain;
};

}  // namespace

ICCStepChain BuildLutSteps(HuxStream tag, const HuxTagContext& context) { return LutReader(tag, context).Read(); }
