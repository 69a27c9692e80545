#pragma once

// Descriptions of a device's response, from which the curves of a profile can be sampled.

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

#include "color/core/colorimetry.h"

struct HuxValueRange {
  double fLow = 0;
  double fHigh = 1;
};

/// Holds its input within a range, and passes it on or looks it up in a table that spans the range.
struct HuxFunction1D {
  HuxValueRange fRange = {};
  std::optional<std::array<double, 256>> fTable = {};

  double Evaluate(double x) const;
};

struct HuxDisplayModel {
  struct Axis {
    /// Its range is that of the device value.
    HuxFunction1D fInput = {};
    HuxValueRange fRange = {};
    uint32_t fPoints = 2;
  };

  /// 1 or 3.
  uint32_t fChannels = 3;
  /// Three or four, where a table takes the device values to the channels. It has three bytes for each node.
  std::vector<Axis> fAxes = {};
  std::vector<uint8_t> fTable = {};

  // In the order in which they apply.
  std::array<HuxFunction1D, 3> fChannelFunctions = {};
  HuxMatrix34 fFirstMatrix = kIdentityMatrix34;
  std::array<HuxFunction1D, 3> fOutputFunctions = {};
  HuxMatrix34 fToXYZ = kIdentityMatrix34;

  double fWhiteY = 1;

  /// The XYZ of device values within 0..1. Raises "parm" for a misshapen model.
  HuxTriple Evaluate(const std::array<double, 4>& device) const;
};
