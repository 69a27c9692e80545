/*
 * Picks a quantisation table for a class by matching the picture's blocks against candidate
 * tables. AddBlock reduces a block to three band averages. ChooseTable scales blocks and
 * candidates to a common range, lets each block vote for its nearest candidate, and limits the
 * winner by picture size and level. It rescales the stored features in place, so a class needs all
 * its blocks before its table is chosen.
 */
#include "jpeg/encode/size_optimizer.h"

#include <algorithm>
#include <numeric>

#include "jpeg/encode/frame_params.h"

namespace ZQJPEG::Impl {
namespace {

using Features = JPEGLilliput::Features;

// The lengths must add up to the 64 values of a block.
constexpr std::array<int, 3> kBandLengths = {1, 21, 42};
constexpr uint32_t kLargePictureMcus = 163;

// Indexed by the distance from eZQJPEGQualityAdaptiveLow, so the rows follow the order of the
// quality constants.
constexpr struct {
  uint32_t firstCandidate;
  double luminancePercentile;
} kAdaptiveQualities[] = {{60, 5}, {65, 2}, {70, 1}};

/// The finest table allowed, by picture size (small, large), class and level.
constexpr uint8_t kCaps[2][2][kFinestLevel + 1] = {
    {{46, 51, 62, 72, 77, 81, 85, 83, 88, 91, 94, 97, 98}, {81, 82, 85, 87, 88, 89, 91, 88, 90, 92, 93, 96, 98}},
    {{46, 51, 62, 66, 70, 74, 80, 77, 83, 88, 91, 95, 98}, {81, 82, 85, 86, 87, 89, 91, 87, 89, 91, 92, 95, 98}}};

// The sums are signed, so opposite coefficients cancel: 4 and -4 add nothing to their band.
Features FeaturesOf(const auto& values) {
  Features features;
  auto band = values.begin();
  for (size_t i = 0; i < features.size(); band += kBandLengths[i++]) {
    features[i] = double(std::accumulate(band, band + kBandLengths[i], 0)) / kBandLengths[i];
  }
  return features;
}

/// Stretches each band that varies at all to the range 0 to 1.
void Normalise(Buffer<Features>& set) {
  for (size_t band = 0; band < kBandLengths.size(); ++band) {
    // The set must not be empty. `low` and `high` are copies, so rewriting the elements below does
    // not change the scale midway.
    const auto [low, high] = std::ranges::minmax(set, {}, [&](const Features& features) { return features[band]; });
    if (low[band] == high[band]) continue;
    for (Features& features : set) features[band] = (features[band] - low[band]) / (high[band] - low[band]);
  }
}

Buffer<uint32_t> Vote(const Buffer<Features>& blocks, const Buffer<Features>& candidates) {
  Buffer<uint32_t> votes(candidates.size(), 0);
  for (const Features& block : blocks) {
    const auto distance = [&](const Features& candidate) {
      return Square(candidate[0] - block[0]) + Square(candidate[1] - block[1]) + Square(candidate[2] - block[2]);
    };
    // On a tie the vote goes to the candidate with the lower index.
    ++votes[std::ranges::min_element(candidates, {}, distance) - candidates.begin()];
  }
  return votes;
}

/// The candidate at which the votes, added up from the finest down, exceed `threshold`.
uint32_t PickByPercentile(const Buffer<uint32_t>& votes, uint64_t threshold) {
  uint64_t sum = 0;
  // Votes {5, 3, 2} with threshold 2 give candidate 1: the sum is 2 at candidate 2, which does not
  // exceed the threshold, and 5 at candidate 1. Candidate 0 is the result when no other passes.
  for (auto candidate = uint32_t(votes.size() - 1); candidate > 0; --candidate) {
    sum += votes[candidate];
    if (sum > threshold) return candidate;
  }
  return 0;
}

}  // namespace

JPEGLilliput::JPEGLilliput(const Frame& frame, int32_t quality, uint32_t capLevel)
    : fFrame(frame),
      fFirstCandidate(kAdaptiveQualities[quality - eZQJPEGQualityAdaptiveLow].firstCandidate),
      fLuminancePercentile(kAdaptiveQualities[quality - eZQJPEGQualityAdaptiveLow].luminancePercentile),
      fCapLevel(capLevel) {}

void JPEGLilliput::AddBlock(const Block& block, uint32_t component) {
  fBlocks[fFrame.components[component].quantTable].push_back(FeaturesOf(block));
}

uint32_t JPEGLilliput::ChooseTable(uint32_t tableClass) {
  const bool isChrominance = tableClass > 0;
  Buffer<Features> candidates;
  for (uint32_t index = fFirstCandidate; index < kSizeOptimizerTableCount; ++index) {
    candidates.push_back(FeaturesOf(SizeOptimizerTable(index, isChrominance)));
  }
  Buffer<Features>& blocks = fBlocks[tableClass];
  Normalise(blocks);
  Normalise(candidates);

  const Buffer<uint32_t> votes = Vote(blocks, candidates);
  // Chrominance takes the candidate with the most votes. For luminance, 4000 blocks at percentile
  // 5 set the threshold to 200, so a few detailed blocks cannot decide the table alone.
  const uint32_t best = isChrominance
                            ? uint32_t(std::ranges::max_element(votes) - votes.begin())
                            : PickByPercentile(votes, uint64_t(double(blocks.size()) / 100 * fLuminancePercentile));
  const bool isLarge = std::min(fFrame.mcuColumns, fFrame.mcuRows) >= kLargePictureMcus;
  // A level above kFinestLevel lifts the cap, as the table count exceeds the last index.
  const uint32_t cap = fCapLevel <= kFinestLevel ? kCaps[isLarge][tableClass][fCapLevel] : kSizeOptimizerTableCount;
  // Votes count from fFirstCandidate, so it is added back. First candidate 60 and best 20 give 80,
  // which level 3 lowers to 72 for luminance in a small picture.
  return std::min(cap, fFirstCandidate + best);
}

}  // namespace ZQJPEG::Impl
