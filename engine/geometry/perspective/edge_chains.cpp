// Edge chains: thin lines of pixels drawn from anchors along the ridge of the gradient magnitude, then kept, split or
// dropped by how unlikely their weakest and strongest pixels are among all the image's gradient magnitudes.

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstddef>
#include <limits>
#include <numeric>
#include <utility>

#include "geometry/perspective/segment_detector.h"
#include "geometry/perspective/solver_parallel.h"

namespace trla {
namespace {

constexpr uint8_t kUsed = 255;

struct Candidate {
  PixelPos pixel;
  float magnitude;
};
using Candidates = std::array<Candidate, 8>;

constexpr std::array<PixelPos, 8> kNeighbourOffsets{
    {{-1, -1}, {0, -1}, {1, -1}, {-1, 0}, {1, 0}, {-1, 1}, {0, 1}, {1, 1}}};

class ChainGrower {
 public:
  ChainGrower(const PlaneImage& gradient, std::vector<uint8_t>& visited) : fGradient(gradient), fVisited(visited) {}

  float Magnitude(PixelPos p) const { return fGradient.at(0, p.x, p.y); }
  uint8_t& Mark(PixelPos p) { return fVisited[size_t(p.y) * fGradient.width + p.x]; }

  Candidates AllNeighbours(PixelPos c) const {
    Candidates out;
    for (size_t i = 0; i < 8; ++i) {
      const PixelPos n{c.x + kNeighbourOffsets[i].x, c.y + kNeighbourOffsets[i].y};
      out[i] = {n, Magnitude(n)};
    }
    return out;
  }

  /// The neighbours of `current`, those that touch `previous` counting as 0, so that a chain does not turn back.
  Candidates ForwardNeighbours(PixelPos previous, PixelPos current) const {
    Candidates out = AllNeighbours(current);
    for (Candidate& candidate : out) {
      if (std::abs(candidate.pixel.x - previous.x) <= 1 && std::abs(candidate.pixel.y - previous.y) <= 1) {
        candidate.magnitude = 0;
      }
    }
    return out;
  }

  /// Walks from `start` along the ridge and appends each pixel it reaches to `out`; from a lone anchor in any
  /// direction, else away from `previous`, the chain's pixel beside `start`.
  void Grow(PixelPos start, const PixelPos* previous, std::vector<PixelPos>& out) {
    PixelPos current = start;
    Candidates candidates = previous == nullptr ? AllNeighbours(current) : ForwardNeighbours(*previous, current);
    for (;;) {
      Mark(current) = kUsed;
      size_t best = 0;
      for (size_t i = 1; i < candidates.size(); ++i) {
        if (candidates[i].magnitude > candidates[best].magnitude) best = i;
      }
      const PixelPos next = candidates[best].pixel;
      if (candidates[best].magnitude == 0 || Mark(next) == kUsed) return;
      out.push_back(next);
      candidates = ForwardNeighbours(current, next);
      current = next;
    }
  }

 private:
  const PlaneImage& fGradient;
  std::vector<uint8_t>& fVisited;
};

/// Weakest first, in scan order among equals: a radix sort on the bits of the magnitudes, which are positive, so
/// that their bits order as they do.
void SortByMagnitude(std::vector<Candidate>& anchors) {
  constexpr uint32_t kDigitBits = 16, kDigits = 1u << kDigitBits;
  std::vector<Candidate> spare(anchors.size());
  std::vector<uint32_t> counts(kDigits);
  for (uint32_t shift = 0; shift < 32; shift += kDigitBits) {
    const auto digit = [&](const Candidate& c) {
      return (std::bit_cast<uint32_t>(c.magnitude) >> shift) & (kDigits - 1);
    };
    std::ranges::fill(counts, 0u);
    for (const Candidate& c : anchors) ++counts[digit(c)];
    uint32_t start = 0;
    for (uint32_t& count : counts) start += std::exchange(count, start);
    for (const Candidate& c : anchors) spare[counts[digit(c)]++] = c;
    anchors.swap(spare);
  }
}

}  // namespace

void GaussianBlur(GrayImage& image, float sigma, uint32_t threads) {
  if (!(sigma > 0)) return;
  const int32_t radius = int32_t(3 * sigma);
  if (radius <= 0 || image.width <= 0 || image.height <= 0) return;
  std::vector<float> taps(size_t(2 * radius + 1));
  float sum = 0;
  for (int32_t k = -radius; k <= radius; ++k)
    sum += taps[k + radius] = std::exp(float(k) * -0.5f * float(k) / sigma / sigma);
  for (float& tap : taps) tap /= sum;

  const int32_t w = image.width, h = image.height;
  GrayImage across{w, h, std::vector<float>(image.pixels.size())};
  // Edge pixels repeat beyond the border; the loops clamp only near it. Inside, each tap goes over the whole row, so
  // that the loop runs in vector registers, and every pixel still sums its taps in their order.
  const int32_t innerBegin = std::min(radius, w), innerEnd = std::max(w - radius, innerBegin);
  ForRowBands(threads, w, h, [&](int32_t begin, int32_t end) {
    for (int32_t y = begin; y < end; ++y) {
      const float* row = &image.pixels[size_t(y) * w];
      float* out = &across.pixels[size_t(y) * w];
      for (int32_t x = 0; x < w; ++x) {
        if (x == innerBegin) x = innerEnd;
        if (x >= w) break;
        float value = 0;
        for (int32_t k = -radius; k <= radius; ++k) value += taps[k + radius] * row[std::clamp(x + k, 0, w - 1)];
        out[x] = value;
      }
      std::fill(out + innerBegin, out + innerEnd, 0.0f);
      for (int32_t k = -radius; k <= radius; ++k) {
        const float tap = taps[k + radius];
        for (int32_t x = innerBegin; x < innerEnd; ++x) out[x] += tap * row[x + k];
      }
    }
  });
  ForRowBands(threads, w, h, [&](int32_t begin, int32_t end) {
    for (int32_t y = begin; y < end; ++y) {
      float* out = &image.pixels[size_t(y) * w];
      std::fill_n(out, w, 0.0f);
      for (int32_t k = -radius; k <= radius; ++k) {
        const float tap = taps[k + radius];
        const float* row = &across.pixels[size_t(std::clamp(y + k, 0, h - 1)) * w];
        for (int32_t x = 0; x < w; ++x) out[x] += tap * row[x];
      }
    }
  });
}

void SobelGradient(const GrayImage& image, PlaneImage& gradient, uint64_t border, uint32_t threads) {
  const int32_t w = image.width, h = image.height;
  const int64_t m = int64_t(std::clamp<uint64_t>(border, 1, uint64_t(std::max(w, h)) + 1));
  gradient.resize(h, w, 0);
  std::vector<float>& magnitude = gradient.planes[0];
  std::vector<float>& unitX = gradient.planes[1];
  std::vector<float>& unitY = gradient.planes[2];
  const int64_t rows = std::max<int64_t>(h - 2 * m, 0);
  ForRowBands(threads, w, int32_t(rows), [&](int32_t begin, int32_t end) {
    for (int64_t y = m + begin; y < m + end; ++y) {
      const float* above = &image.pixels[size_t(y - 1) * w];
      const float* here = above + w;
      const float* below = here + w;
      const size_t row = size_t(y) * w;
      for (int64_t x = m; x < w - m; ++x) {
        const float gx =
            (above[x + 1] - above[x - 1]) + 2 * (here[x + 1] - here[x - 1]) + (below[x + 1] - below[x - 1]);
        const float gy = (below[x - 1] + 2 * below[x] + below[x + 1]) - (above[x - 1] + 2 * above[x] + above[x + 1]);
        const size_t at = row + size_t(x);
        const float length = std::sqrt(gx * gx + gy * gy);
        magnitude[at] = length;
        unitX[at] = length == 0 ? 0 : gx / length;
        unitY[at] = length == 0 ? 0 : gy / length;
      }
    }
  });
}

void SegmentDetector::GrowChains() {
  std::vector<float>& magnitude = gradient.planes[0];
  const int32_t w = gradient.width, h = gradient.height;
  ForRowBands(threads, w, h, [&](int32_t begin, int32_t end) {
    for (size_t at = size_t(begin) * w; at < size_t(end) * w; ++at) {
      if (magnitude[at] < grad_threshold) magnitude[at] = 0;
    }
  });

  // Each band of rows finds its own anchors, which then follow one another in scan order.
  const int32_t inner = std::max(h - 2, 0);
  std::vector<std::vector<Candidate>> found(static_cast<size_t>(inner));
  ForRowBands(threads, w, inner, [&](int32_t begin, int32_t end) {
    std::vector<Candidate>& band = found[size_t(begin)];
    for (int32_t y = begin + 1; y < end + 1; ++y) {
      for (int32_t x = 1; x < w - 1; ++x) {
        const float ux = gradient.at(1, x, y), uy = gradient.at(2, x, y), here = gradient.at(0, x, y);
        // Across the edge, in one of eight directions; none where the component is within a half of 0 or is not a
        // number.
        const int32_t dx = int32_t(ux > 0.5f) - int32_t(ux < -0.5f);
        const int32_t dy = int32_t(uy > 0.5f) - int32_t(uy < -0.5f);
        if (here - gradient.at(0, x - dx, y - dy) > anchor_threshold &&
            here - gradient.at(0, x + dx, y + dy) > anchor_threshold) {
          band.push_back({{x, y}, here});
        }
      }
    }
  });
  std::vector<Candidate> anchors;
  size_t anchorCount = 0;
  for (const std::vector<Candidate>& band : found) anchorCount += band.size();
  anchors.reserve(anchorCount);
  for (const std::vector<Candidate>& band : found) anchors.insert(anchors.end(), band.begin(), band.end());
  SortByMagnitude(anchors);

  std::vector<uint8_t> visited(size_t(w) * std::max(h, 0), 0);
  ChainGrower grower(gradient, visited);
  chains.reserve(chains.size() + anchors.size());
  std::vector<PixelPos> ahead, behind;
  // The anchors go strongest first, scattered over the image: what the next few read is fetched ahead.
  constexpr ptrdiff_t kAhead = 16;
  for (auto anchor = anchors.rbegin(); anchor != anchors.rend(); ++anchor) {
    if (anchors.rend() - anchor > kAhead) {
      const PixelPos next = anchor[kAhead].pixel;
      const size_t at = size_t(next.y) * w + size_t(next.x);
      __builtin_prefetch(&visited[at]);
      for (const size_t row : {at - size_t(w), at, at + size_t(w)}) __builtin_prefetch(&magnitude[row]);
    }
    if (grower.Mark(anchor->pixel) == kUsed) continue;
    // One way from the anchor, then, from the anchor again, the other way, unless the first found nothing.
    ahead.clear();
    behind.clear();
    grower.Grow(anchor->pixel, nullptr, ahead);
    grower.Mark(anchor->pixel) = 0;
    grower.Grow(anchor->pixel, ahead.empty() ? nullptr : &ahead.front(), ahead.empty() ? ahead : behind);
    // A lone pixel is no piece of any chain, and validation would drop it straight away.
    if (ahead.empty() && behind.empty() && min_chain_length > 1) continue;
    PixelList& chain = chains.emplace_back();
    chain.reserve(behind.size() + 1 + ahead.size());
    chain.assign(behind.rbegin(), behind.rend());
    chain.push_back(anchor->pixel);
    chain.insert(chain.end(), ahead.begin(), ahead.end());
  }
  ValidateChains();
}

void SegmentDetector::ValidateChains() {
  const std::vector<float>& magnitude = gradient.planes[0];
  if (magnitude.empty()) return;
  // The largest magnitude and then the histogram of levels, each band of rows on its own. A magnitude that is not a
  // number is passed over, as a search from the first pixel would pass it, unless it is the first.
  const int32_t w = gradient.width, h = gradient.height;
  constexpr float kNone = -std::numeric_limits<float>::infinity();
  std::vector<float> bandLargest(size_t(std::max(h, 0)), kNone);
  ForRowBands(threads, w, h, [&](int32_t begin, int32_t end) {
    float& band = bandLargest[size_t(begin)];
    for (size_t at = size_t(begin) * w; at < size_t(end) * w; ++at) band = magnitude[at] > band ? magnitude[at] : band;
  });
  float largest = std::isnan(magnitude.front()) ? magnitude.front() : kNone;
  for (const float band : bandLargest) largest = band > largest ? band : largest;
  const int32_t top = int32_t(largest * 255);
  if (!(top >= 1)) return;

  const auto levelOf = [&](PixelPos p) { return std::clamp(int32_t(gradient.at(0, p.x, p.y) * 255), 0, top); };
  std::vector<std::vector<uint64_t>> bandCounts(static_cast<size_t>(std::max(h, 0)));
  ForRowBands(threads, w, h, [&](int32_t begin, int32_t end) {
    std::vector<uint64_t>& counts = bandCounts[size_t(begin)];
    counts.assign(size_t(top) + 1, 0);
    for (size_t at = size_t(begin) * w; at < size_t(end) * w; ++at) {
      const int32_t level = int32_t(magnitude[at] * 255);
      if (level >= 1) ++counts[size_t(std::min(level, top))];
    }
  });
  std::vector<uint64_t> counts(size_t(top) + 1, 0);
  for (const std::vector<uint64_t>& band : bandCounts) {
    for (size_t k = 0; k < band.size(); ++k) counts[k] += band[k];
  }
  // The share of the pixels of level 1 or more whose level exceeds k.
  std::vector<float> above(size_t(top) + 1);
  uint64_t running = 0;
  const uint64_t total = std::accumulate(counts.begin(), counts.end(), uint64_t{0});
  for (size_t k = 0; k < above.size(); ++k) {
    if (k > 0) running += counts[k];
    above[k] = 1 - float(running) / float(total);
  }
  // The number of pieces that all the chains have.
  uint64_t pieces = 0;
  for (const PixelList& chain : chains) pieces += uint64_t(chain.size()) * (chain.size() - (chain.empty() ? 0 : 1)) / 2;
  const float np = float(pieces);

  std::vector<PixelList> work = std::move(chains);
  std::vector<PixelList> accepted;
  const size_t shortest = size_t(std::max(min_chain_length, 1));
  while (!work.empty()) {
    std::vector<PixelList> next;
    for (PixelList& chain : work) {
      if (chain.size() < shortest) continue;
      size_t weakest = 0, strongest = 0;
      for (size_t i = 1; i < chain.size(); ++i) {
        const float value = gradient.at(0, chain[i].x, chain[i].y);
        if (value < gradient.at(0, chain[weakest].x, chain[weakest].y)) weakest = i;
        if (value > gradient.at(0, chain[strongest].x, chain[strongest].y)) strongest = i;
      }
      const float n = float(chain.size());
      const float nfaWeakest = std::pow(above[size_t(levelOf(chain[weakest]))], n) * np;
      if (chain_eps > nfaWeakest) {
        accepted.push_back(std::move(chain));
        continue;
      }
      const float nfaStrongest = std::pow(above[size_t(levelOf(chain[strongest]))], n) * np;
      if (nfaStrongest >= chain_eps) continue;
      PixelList before(chain.begin(), chain.begin() + std::ptrdiff_t(weakest));
      PixelList after(chain.begin() + std::ptrdiff_t(weakest) + 1, chain.end());
      if (before.size() >= shortest) next.push_back(std::move(before));
      if (after.size() >= shortest) next.push_back(std::move(after));
    }
    work = std::move(next);
  }
  chains = std::move(accepted);
}

}  // namespace trla
