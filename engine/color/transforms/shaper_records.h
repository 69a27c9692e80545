#pragma once

// The curves and matrix of a transform that has nothing else, in the forms that the optimised transforms work with.

#include <array>
#include <cstdint>

#include "color/routines/step_record.h"

template <class T>
using HuxMatrix33 = std::array<std::array<T, 3>, 3>;

/// For each channel, what each 8-bit sample stands for; 16384 is 1.
using HuxInputCurves = std::array<std::array<uint16_t, 256>, 3>;

/// For each channel, the result for inputs from 0 to 1.
struct HuxOutputTables {
  static constexpr uint32_t kIntervals = 4096;

  template <class T>
  using Tables = std::array<std::array<T, kIntervals + 1>, 3>;

  Tables<uint8_t> f8;
  Tables<uint16_t> f16;  ///< 65535 is 1.
  Tables<double> fReal;
};

struct HuxXYZToRGBRecord {
  static constexpr int32_t kMatrixBits = 12;
  HuxMatrix33<int16_t> fMatrix;
  HuxOutputTables fOutput;
};

struct HuxXYZToRGBFloatRecord {
  HuxMatrix33<float> fMatrix;
  HuxOutputTables fOutput;
};

struct HuxRGBToXYZRecord {
  static constexpr int32_t kMatrixBits = 15;
  HuxInputCurves fInput;
  HuxMatrix33<int16_t> fMatrix;
};

struct HuxRGBToRGBRecord {
  static constexpr int32_t kMatrixBits = 14;
  HuxInputCurves fInput;
  HuxMatrix33<int16_t> fMatrix;
  HuxOutputTables fOutput;
};

struct HuxExtendedCurve {
  HuxCurveMode fMode = HuxCurveMode::kGamma;
  /// For the modes that have one; an offset gamma has a d of 0.
  HuxCurveFormula fFormula = {};
  /// For the two modes that do not, over 0..1.
  std::array<float, 2048> fTable{};
};

struct HuxRGBToRGBExtendedRecord {
  std::array<HuxExtendedCurve, 3> fInput;
  std::array<std::array<float, 4>, 3> fMatrix;
  std::array<HuxExtendedCurve, 3> fOutput;
};
