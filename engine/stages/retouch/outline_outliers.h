#pragma once

// A mark that crosses a spot's outline tells nothing of what lies under the spot: a heal that took it as known would
// spread it inwards, and a search that compared it would find the mark again further along. Such pixels stand out
// from the rest of the outline by far more than its texture does.

#include <cmath>
#include <cstdint>
#include <span>
#include <vector>

/// Per plane, the middle of an outline's samples and how far a sample may lie from it before it stands out.
struct zv_outline_limits {
  std::vector<float> fMiddle;
  std::vector<float> fReach;

  bool StandsOut(uint32_t plane, float sample) const { return !(std::abs(sample - fMiddle[plane]) <= fReach[plane]); }
};

/// `samples` are in stops, one plane after another, each `count` long. A robust rule: a sample stands out when it lies
/// several median absolute deviations from the median, and at least a factor of eight in level.
zv_outline_limits FindOutlineLimits(std::span<const float> samples, uint32_t planes);

/// For each point of the outline, whether some plane stands out.
std::vector<uint8_t> FindOutlineOutliers(std::span<const float> samples, uint32_t planes);
