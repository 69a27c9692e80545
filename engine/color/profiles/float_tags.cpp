// Tags of the type "mpet": processing elements that work on unbounded floats.

#include <algorithm>
#include <cmath>

#include "color/profiles/step_chain.h"
#include "color/routines/step_routines.h"
#include "color/steps/grid_step.h"
#include "color/steps/matrix_steps.h"
#include "color/steps/segmented_curve_step.h"

namespace {

using Segment = ICCMPECurveSegment;

/// The signature, the reserved bytes and the two channel counts.
constexpr uint32_t kElementHeaderSize = 12;

/// The inputs above `low`, up to and including `high`; infinite at the two ends of a curve.
struct Domain {
  double low, high;
};

bool IsWhole(double x) { return x == std::floor(x); }

// Tells whether (a * x + b) ^ gamma is defined throughout the domain. A negative base needs a
// whole exponent, and a negative exponent needs a base that does not reach 0.
bool IsPowerDefined(double gamma, double a, double b, Domain domain) {
  // The base is linear in x, so it is least at one end. A slope of 0 is handled apart because 0
  // times an infinite end is not a number.
  const double leastBase = a == 0 ? b : a * (a > 0 ? domain.low : domain.high) + b;
  // The low end lies outside the domain, the high end inside. With gamma -1, a 1 and b 0, the base
  // reaches 0 between -1 and 1 but not between 0 and 1.
  const bool reachesZero = a == 0 ? b == 0 : -b / a > domain.low && -b / a <= domain.high;
  return (IsWhole(gamma) || leastBase >= 0) && (gamma >= 0 || !reachesZero);
}

// Tests b * x ^ gamma + c, the argument of the logarithm, at both ends. An infinite end is
// replaced by 10000 with its sign, since with b at 0 the product would not be a number.
bool IsLogarithmDefined(double gamma, double b, double c, Domain domain) {
  constexpr double kFar = 10000;
  const auto isDefinedAt = [&](double x) {
    return b * std::pow(std::isinf(x) ? std::copysign(kFar, x) : x, gamma) + c >= 0;
  };
  return (IsWhole(gamma) || domain.low >= 0) && isDefinedAt(domain.low) && isDefinedAt(domain.high);
}

bool IsDefined(const Segment& formula, Domain domain) {
  const auto& p = formula.fParameters;
  if (formula.fKind == Segment::Kind::kPower) return IsPowerDefined(p[0], p[1], p[2], domain);
  if (formula.fKind == Segment::Kind::kLogarithm) return IsLogarithmDefined(p[0], p[2], p[3], domain);
  // A negative base p[1] is accepted where the exponent p[2] * x + p[3] is the same whole number
  // for every x.
  return p[1] >= 0 || (p[2] == 0 && IsWhole(p[3]));
}

float ValueAt(const ICCStepMPECurve& curve, float x) {
  const auto block = std::get<HuxSegmentedCurveBlock>(curve.Record());
  HuxRowBuffer row;
  row[block.fChannel][0] = x;
  HuxRunSegmentedCurve(row, 1, block);
  return row[block.fChannel][0];
}

/// Between the values that pass from step to step and true XYZ or Lab.
std::unique_ptr<ICCEngineStep> ConnectionScale(HuxSpace space, bool toTrueValues) {
  const HuxMatrix34 decoding = space == HuxSpace::kLab
                                   ? DiagonalMatrix34({100, 256, 256}, {0, -128, -128})
                                   : DiagonalMatrix34({kConnectionXYZRange, kConnectionXYZRange, kConnectionXYZRange});
  const HuxMatrix34 matrix = toTrueValues ? decoding : *InvertMatrix34(decoding);
  std::vector<float> coefficients;
  // The step takes its numbers in the layout of a "matf" element: the coefficients row by row,
  // then the offsets.
  for (const auto& row : matrix) coefficients.insert(coefficients.end(), row.begin(), row.begin() + kOffsetColumn);
  for (const auto& row : matrix) coefficients.push_back(static_cast<float>(row[kOffsetColumn]));
  return MakeQxPMatrixStep(3, 3, std::move(coefficients));
}

// Reads one tag into a chain, for a single call of Read, which moves the chain out. Offsets of
// elements count from the start of the tag, those of curves from the start of their element.
class MpeReader {
 public:
  explicit MpeReader(HuxStream tag) : fTag(tag), fFloatsLeft(tag.BytesLeft() / sizeof(float) * (kHuxMaxChannels + 1)) {}

  ICCStepChain Read(uint32_t inputs, uint32_t outputs) {
    constexpr uint32_t kMaxElements = 256;
    RequireProfile(ReadType() == FourCC("mpet") && fTag.Read<uint16_t>() == inputs && fTag.Read<uint16_t>() == outputs);
    const auto count = fTag.Read<uint32_t>();
    RequireProfile(count > 0);
    // Doubled in 64 bits, since a count of 0x80000000 would wrap to 0 in 32.
    const auto positions = fTag.ReadArray<uint32_t>(2 * uint64_t{count});
    HuxRequire(count <= kMaxElements, HuxResult::kUnsupportedProfile);

    uint32_t channels = inputs;
    // Each element must take as many channels as the one before it puts out.
    for (uint32_t i = 0; i < count; ++i) channels = ReadElement(positions[2 * i], positions[2 * i + 1], channels);
    RequireProfile(channels == outputs);
    return std::move(fChain);
  }

 private:
  // Elements, curves and segments begin alike, with a signature and reserved bytes, which are
  // skipped.
  uint32_t ReadType() {
    const auto type = fTag.Read<uint32_t>();
    fTag.Skip(kTagHeaderSize - sizeof type);
    return type;
  }

  std::vector<float> ReadFloats(uint64_t count) {
    // The count is charged before the read, so that an excessive one fails before ReadArray is
    // asked for it.
    RequireProfile(count <= fFloatsLeft);
    fFloatsLeft -= count;
    return fTag.ReadArray<float>(count);
  }

  /// Returns its number of outputs.
  uint32_t ReadElement(uint32_t offset, uint32_t size, uint32_t inputs) {
    fTag.Seek(offset);
    const uint32_t type = ReadType();
    RequireProfile(fTag.Read<uint16_t>() == inputs);
    const uint32_t outputs = fTag.Read<uint16_t>();
    RequireProfile(outputs > 0);
    switch (type) {
      case FourCC("cvst"): ReadCurveSet(offset, inputs, outputs); break;
      case FourCC("matf"): ReadMatrix(size, inputs, outputs); break;
      case FourCC("clut"): ReadMpeClutStep(size, inputs, outputs); break;
      default: RequireProfile(false);
    }
    return outputs;
  }

  // `start` has 64 bits so that adding an offset cannot wrap.
  void ReadCurveSet(uint64_t start, uint32_t inputs, uint32_t outputs) {
    RequireProfile(inputs == outputs);
    const auto positions = fTag.ReadArray<uint32_t>(2 * inputs);
    for (uint32_t channel = 0; channel < inputs; ++channel) {
      fTag.Seek(start + positions[2 * channel]);
      ReadCurve(channel);
    }
  }

  void ReadCurve(uint32_t channel) {
    RequireProfile(ReadType() == FourCC("curf"));
    const uint32_t count = fTag.Read<uint16_t>();
    RequireProfile(count > 0);
    fTag.Skip(2);
    // The breaks are the inner borders: breaks at 0 and 1 make three segments, up to 0, from 0 to
    // 1, and above 1.
    const std::vector<float> breaks = ReadFloats(count - 1);

    auto curve = std::make_unique<ICCStepMPECurve>(channel, breaks);
    for (uint32_t i = 0; i < count; ++i) {
      const Domain domain = {i > 0 ? breaks[i - 1] : -INFINITY, i < breaks.size() ? breaks[i] : INFINITY};
      // Rejects breaks that repeat or fall, and those that are not numbers.
      RequireProfile(domain.low < domain.high);
      const uint32_t type = ReadType();
      // A sampled segment cannot come first, as it needs a finite low end and the value there.
      RequireProfile(type == FourCC("parf") || (type == FourCC("samf") && i > 0));
      // The curve must already hold the segments before this one, since the last of them gives the
      // value at the break.
      curve->AppendSegment(type == FourCC("parf") ? ReadFormula(domain) : ReadSamples(ValueAt(*curve, breaks[i - 1])));
    }
    fChain.Append(std::move(curve));
  }

  Segment ReadFormula(Domain domain) {
    Segment formula = {static_cast<Segment::Kind>(fTag.Read<uint16_t>())};
    RequireProfile(formula.fKind < Segment::Kind::kSampled);
    fTag.Skip(2);
    std::ranges::copy(ReadFloats(formula.fKind == Segment::Kind::kPower ? 4 : 5), formula.fParameters.begin());
    RequireProfile(IsDefined(formula, domain));
    return formula;
  }

  /// The first sample is not stored: it is where the segment before ends.
  Segment ReadSamples(float first) {
    std::vector<float> samples = ReadFloats(fTag.Read<uint32_t>());
    samples.insert(samples.begin(), first);
    return {.fKind = Segment::Kind::kSampled, .fSamples = std::move(samples)};
  }

  void ReadMatrix(uint32_t size, uint32_t inputs, uint32_t outputs) {
    const uint32_t count = outputs * (inputs + 1);
    RequireProfile(size == kElementHeaderSize + count * sizeof(float));
    std::vector<float> v = ReadFloats(count);
    if (inputs == 3 && outputs == 3) {
      fChain.Append(
          MakeMatrixStep({{{v[0], v[1], v[2], v[9]}, {v[3], v[4], v[5], v[10]}, {v[6], v[7], v[8], v[11]}}}, true));
    } else {
      fChain.Append(MakeQxPMatrixStep(outputs, inputs, std::move(v)));
    }
  }

  void ReadMpeClutStep(uint32_t size, uint32_t inputs, uint32_t outputs) {
    constexpr uint32_t kMaxChannels = 4, kPointsSize = 16;
    HuxRequire(inputs <= kMaxChannels && outputs <= kMaxChannels, HuxResult::kUnsupportedProfile);
    HuxGridShape shape = {HuxSpace::kNone, inputs, outputs};
    // Sixteen bytes are stored whatever the number of inputs; those beyond it are ignored.
    std::ranges::copy(fTag.ReadBytes(kPointsSize).first(inputs), shape.fPoints.begin());
    const uint32_t count = GridSampleCount(shape);
    RequireProfile(size == kElementHeaderSize + kPointsSize + count * sizeof(float));
    fChain.Append(std::make_unique<ICCStepMDTable>(shape, ReadFloats(count)));
  }

  HuxStream fTag;
  /// Elements and curves may share their bytes, but not so often that a small tag fills the memory.
  uint64_t fFloatsLeft;
  ICCStepChain fChain;
};

}  // namespace

ICCStepChain BuildMpeSteps(HuxStream tag, const HuxTagContext& context) {
  // The elements work on true XYZ or Lab and the steps around them on scaled values, so a
  // conversion goes in at each end that is a connection space.
  ICCStepChain chain = MpeReader(tag).Read(ChannelsOfSpace(context.fInput), ChannelsOfSpace(context.fOutput));
  if (context.fInputIsConnection) chain.Prepend(ConnectionScale(context.fInput, true));
  if (context.fOutputIsConnection) chain.Append(ConnectionScale(context.fOutput, false));
  return chain;
}
