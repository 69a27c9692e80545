#pragma once

#include <span>

#include "kernels/support/level.h"
#include "kernels/support/loops.h"

namespace KERNEL_NAMESPACE {

/// A sample of another colour next to a suspect, and the samples that it is compared with.
template <size_t kNeighbours>
struct Witness {
  Offset fAt;
  std::array<Offset, kNeighbours> fNeighbours;
};

/// Tells hot and dead samples from real detail, which shows in the adjacent colours too.
template <typename View>
class DefectTest {
 public:
  /// `samples(row, col)` reads around the suspect.
  explicit DefectTest(const View& samples) : fSamples(samples) {}

  /// 1 for a sample far above all its ring, -1 for one far below it, else 0.
  int32_t StandsOut(Offset at, std::span<const Offset> ring) const {
    const int32_t level = At(at);
    const int32_t sign = level > At(ring.front()) ? 1 : -1;
    for (const Offset other : ring) {
      if (sign * (level - At(other)) <= Threshold(sign)) return 0;
    }
    return sign;
  }

  /// Whether some witness departs from one of its neighbours in the same direction, by twice the threshold.
  template <size_t kWitnesses, size_t kNeighbours>
  bool Confirms(int32_t sign, const Witness<kNeighbours> (&witnesses)[kWitnesses]) const {
    for (const auto& witness : witnesses) {
      for (const Offset other : witness.fNeighbours) {
        if (sign * (At(witness.fAt) - At(other)) > 2 * Threshold(sign)) return true;
      }
    }
    return false;
  }

 private:
  static constexpr int32_t kHotThreshold = 8000;
  static constexpr int32_t kDeadThreshold = 6000;

  static int32_t Threshold(int32_t sign) { return sign > 0 ? kHotThreshold : kDeadThreshold; }
  int32_t At(Offset at) const { return fSamples(at.fRow, at.fCol); }

  View fSamples;
};

}  // namespace KERNEL_NAMESPACE
