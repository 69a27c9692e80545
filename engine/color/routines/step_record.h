#pragma once

// What the routines need to know of each kind of step. Pointers lead into the step, which outlives its record.

#include <array>
#include <cstdint>
#include <span>
#include <variant>
#include <vector>

#include "color/core/spaces.h"

/// Mixes channels 0 to 2.
struct HuxMatrixBlock {
  /// Results are held within 0..1 unless the form says otherwise.
  enum class Form {
    kGeneral,
    kUnclamped,
    kDiagonal,     ///< Without offsets, as are the next two.
    kFirstColumn,  ///< Reads only channel 0.
    kFirstRow,     ///< Leaves 0 in channels 1 and 2.
    kToLab,        ///< From the lightness of X, Y and Z, over 160; reads no coefficients.
    kFromLab,      ///< The way back.
  };

  Form fForm = Form::kGeneral;
  std::array<std::array<float, 4>, 3> fRows{};
};

/// y = (a x + b)^gamma + e from x = d on, and c x + f below. A negative base counts as 0.
struct HuxCurveFormula {
  float gamma = 1, a = 1, b = 0, c = 0, d = 0, e = 0, f = 0;
  /// Twice y(0): the curve is mirrored through that point for negative x.
  float twiceOrigin = 0;
};

enum class HuxCurveMode {
  kSampled,     ///< Inputs and results are held within 0..1. The other modes take and give any value.
  kGamma,       ///< x^gamma, which the table holds too.
  kSquareRoot,  ///< The same for a gamma of exactly 0.5.
  kFormula,
  kExtended,  ///< The table up to `fLastIndex`, and beyond that (a x + b)^gamma + e.
};

/// Maps one channel.
struct HuxCurveBlock {
  HuxCurveMode fMode;
  uint32_t fChannel;
  uint32_t fIntervals;
  /// One sample more than there are intervals, and then the last one again.
  const float* fTable;
  uint32_t fLastIndex;
  HuxCurveFormula fFormula;
};

struct HuxGridShape {
  HuxSpace fInputSpace = HuxSpace::kNone;
  uint32_t fInputs = 0;
  uint32_t fOutputs = 0;
  /// At least 2 for each input. The first input varies slowest, and a node's outputs are adjacent.
  std::array<uint32_t, kHuxMaxChannels> fPoints{};
};

/// A multidimensional table. Channels beyond its outputs are left undefined.
struct HuxGridBlock {
  /// Samples that follow the last node, so that four can be loaded from anywhere.
  static constexpr uint32_t kSpareSamples = 16;

  HuxGridShape fShape;
  /// Into 0..1, a NaN to 0. Otherwise an input beyond 0..1 continues the outermost cell of its axis.
  bool fClampInputs;
  /// With 65535 for 1. One of the two is null.
  const uint16_t* fTable16;
  const float* fTableFloat;
};

/// A matrix of up to four inputs and outputs, with unclamped results.
struct HuxQxPBlock {
  static constexpr uint32_t kMaxChannels = 4;

  uint32_t fOutputs;
  uint32_t fInputs;
  /// A row for each output, then the offsets.
  const float* fCoefficients;
};

/// One piece of a segmented curve.
struct ICCMPECurveSegment {
  enum class Kind {
    kPower,        ///< (a x + b)^gamma + c, of the parameters gamma, a, b, c.
    kLogarithm,    ///< a log10(b x^gamma + c) + d, of gamma, a, b, c, d.
    kExponential,  ///< a b^(c x + d) + e, of a, b, c, d, e.
    kSampled,      ///< Evenly, from one break point to the next, both included. Never the first or last segment.
  };

  Kind fKind = Kind::kPower;
  std::array<float, 5> fParameters{};
  std::vector<float> fSamples = {};
};

/// Maps one channel. Segment i takes the inputs up to and including break point i, and the last one the rest.
struct HuxSegmentedCurveBlock {
  uint32_t fChannel;
  std::span<const float> fBreakPoints;
  std::span<const ICCMPECurveSegment> fSegments;
};

/// Copies channel 0 into so many channels.
struct HuxCopyBlock {
  uint32_t fChannels;
};

using HuxStepRecord =
    std::variant<HuxMatrixBlock, HuxCurveBlock, HuxGridBlock, HuxQxPBlock, HuxSegmentedCurveBlock, HuxCopyBlock>;
