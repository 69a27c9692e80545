#pragma once

#include <cstdint>
#include <vector>

#include "foundation/core/point.h"

class dng_mosaic_info;

/// The sensor sites from which one colour is estimated at one position.
class dng_cfa_bilinear_kernel {
 public:
  /// The integer weights add up to this exactly, so that a flat area keeps its value.
  static constexpr int32_t kWeightOne = 256;

  /// Ignores a weight of 0, and merges taps at the same place.
  void Add(dng_point delta, float weight);

  /// Turns deltas between output pixels into offsets within a buffer of sensor sites, and rounds the weights.
  void Finalize(dng_point scale, dng_point phase, int32_t rowStep);

  struct Tap {
    dng_point fDelta;
    float fWeight;
  };
  std::vector<Tap> fTaps;

  // Made by Finalize, in the order of the offsets.
  std::vector<int32_t> fOffsets;
  std::vector<uint16_t> fWeights16;
  std::vector<float> fWeights32;
};

/// The kernels of one colour plane for every position of the output's pattern.
struct dng_cfa_bilinear_pattern {
  static dng_cfa_bilinear_pattern Calculate(const dng_mosaic_info& info, uint32_t plane, int32_t rowStep);

  dng_point fSize;
  std::vector<dng_cfa_bilinear_kernel> fKernels;  ///< Row by row.
};
