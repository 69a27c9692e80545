// Straight segments cut out of the edge chains by least squares, kept when the gradients of enough of their pixels
// point across them.

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <limits>

#include "geometry/perspective/segment_detector.h"

namespace trla {
namespace {

struct Pieces {
  PixelList segment;
  Line line{};
  PixelList remainder;
  PixelList rejected;
};

/// Cuts the first straight stretch of at least `minLength` pixels, within `tolerance` of its line, out of the chain.
Pieces FitChainSegment(const PixelList& chain, size_t minLength, double tolerance) {
  Pieces out;
  const size_t n = chain.size();
  if (n < minLength) return out;
  size_t s = 0, e = minLength;
  LineFit fit = FitLine(chain.data(), e);
  while (e < n && fit.error > tolerance) {
    ++s, ++e;
    fit = FitLine(chain.data() + s, e - s);
  }
  size_t end = n;
  if (e == n) {
    if (FitLine(chain.data() + s, n - s).error > tolerance) {
      out.rejected = chain;
      return out;
    }
  } else {
    Line line = fit.line;
    while (e < n) {
      if (line.DistanceOf(chain[e].x, chain[e].y) > tolerance) {
        const LineFit refit = FitLine(chain.data() + s, e - s);
        line = refit.line;
        if (refit.error > tolerance || line.DistanceOf(chain[e].x, chain[e].y) > tolerance) break;
      }
      ++e;
    }
    // The pixel at which the extension stopped still belongs to the segment.
    end = e < n ? e + 1 : n;
  }
  out.segment.assign(chain.begin() + std::ptrdiff_t(s), chain.begin() + std::ptrdiff_t(end));
  out.line = FitLine(out.segment.data(), out.segment.size()).line;
  if (n - end >= minLength) out.remainder.assign(chain.begin() + std::ptrdiff_t(end), chain.end());
  return out;
}

/// ln(m!). std::lgamma also stores the sign in a global, which detectors on other threads would write at once.
double LogFactorial(double m) {
  int sign = 0;
  return lgamma_r(m + 1, &sign);
}

/// The chance of at least k successes in n trials of probability p, each term formed through logarithms so that
/// no binomial coefficient overflows.
double BinomialTail(int64_t n, int64_t k, double p) {
  if (k <= 0) return 1;
  if (k > n) return 0;
  const double logP = std::log(p), logQ = std::log1p(-p), logNFactorial = LogFactorial(double(n));
  double sum = 0;
  for (int64_t j = k; j <= n; ++j) {
    sum += std::exp(logNFactorial - LogFactorial(double(j)) - LogFactorial(double(n - j)) + double(j) * logP +
                    double(n - j) * logQ);
  }
  return sum;
}

}  // namespace

FloatPoint Line::Projection(double x, double y) const {
  const double o = x * b - y * a, t = a * a + b * b;
  return {float((o * b - c * a) / t), float((-b * c - o * a) / t)};
}

LineFit FitLine(const PixelPos* pixels, size_t count) {
  // The ends of a run are where it bends into its neighbours, so they do not steer the line.
  const size_t skip = count > 5 ? 3 : 0;
  const size_t used = count - 2 * skip;
  // About the first pixel, in doubles: raw coordinates make the intercept cancel.
  const double x0 = count > 0 ? pixels[0].x : 0, y0 = count > 0 ? pixels[0].y : 0;
  double sx = 0, sy = 0, sxx = 0, syy = 0, sxy = 0;
  for (size_t i = skip; i < skip + used; ++i) {
    const double x = pixels[i].x - x0, y = pixels[i].y - y0;
    sx += x, sy += y, sxx += x * x, syy += y * y, sxy += x * y;
  }
  const double k = double(used);
  const double dx = k * sxx - sx * sx, dy = k * syy - sy * sy, cxy = k * sxy - sx * sy;
  Line line;
  if (dx > dy) {
    const double slope = cxy / dx, intercept = (sy * sxx - sxy * sx) / dx;
    line = {slope, -1, intercept + y0 - slope * x0};
  } else if (dy > 0) {
    const double slope = cxy / dy, intercept = (syy * sx - sxy * sy) / dy;
    line = {-1, slope, intercept + x0 - slope * y0};
  } else {
    // All at one point: any line through it.
    line = {0, -1, y0};
  }
  double error = 0;
  for (size_t i = 0; i < count; ++i) error = std::max(error, line.DistanceOf(pixels[i].x, pixels[i].y));
  return {line, error};
}

void SegmentDetector::FitLines() {
  const float longSide = float(std::max({source.width, source.height, 1}));
  // At least two pixels make a line.
  const size_t minLength =
      std::max<size_t>(size_t(std::floor(std::log(longSide) * -4 / std::log(0.125f) / line_eps)), 2);
  std::vector<PixelList> work = chains;
  seg_pixels.reserve(seg_pixels.size() + chains.size());
  seg_lines.reserve(seg_lines.size() + chains.size());
  while (!work.empty()) {
    std::vector<PixelList> next;
    for (const PixelList& chain : work) {
      Pieces pieces = FitChainSegment(chain, minLength, fit_tolerance);
      if (!pieces.segment.empty()) {
        seg_pixels.push_back(std::move(pieces.segment));
        seg_lines.push_back(pieces.line);
      }
      if (!pieces.remainder.empty()) next.push_back(std::move(pieces.remainder));
      if (!pieces.rejected.empty()) non_straight.push_back(std::move(pieces.rejected));
    }
    work = std::move(next);
  }
  ValidateLines();

  const float right = float(std::max(gradient.width - 1, 0)), bottom = float(std::max(gradient.height - 1, 0));
  const auto limited = [&](FloatPoint p) {
    return FloatPoint{p.x > 0 ? std::min(p.x, right) : 0, p.y > 0 ? std::min(p.y, bottom) : 0};
  };
  for (size_t i = 0; i < seg_pixels.size(); ++i) {
    const PixelPos first = seg_pixels[i].front(), last = seg_pixels[i].back();
    seg_start.push_back(limited(seg_lines[i].Projection(first.x, first.y)));
    seg_end.push_back(limited(seg_lines[i].Projection(last.x, last.y)));
  }

  uint64_t onSegments = 0, onLongChains = 0;
  for (const PixelList& pixels : seg_pixels) onSegments += pixels.size();
  for (const PixelList& chain : chains) {
    if (chain.size() >= minLength) onLongChains += chain.size();
  }
  line_ratio = onLongChains == 0 ? 0 : float(onSegments) / float(onLongChains);
}

void SegmentDetector::ValidateLines() {
  const int64_t w = gradient.width;
  const float cells = float(w * w * w * w);
  std::vector<PixelList> keptPixels;
  std::vector<Line> keptLines;
  for (size_t i = 0; i < seg_pixels.size(); ++i) {
    const PixelList& pixels = seg_pixels[i];
    const Line& line = seg_lines[i];
    const double norm = std::hypot(line.a, line.b);
    const double nx = line.a / norm, ny = line.b / norm;
    int64_t aligned = 0;
    for (const PixelPos p : pixels) {
      if (std::abs(nx * gradient.at(1, p.x, p.y) + ny * gradient.at(2, p.x, p.y)) >= align_cos) ++aligned;
    }
    const float nfa = cells * float(BinomialTail(int64_t(pixels.size()), aligned, align_prob));
    if (line_eps > nfa) {
      keptPixels.push_back(pixels);
      keptLines.push_back(line);
    } else {
      non_straight.push_back(pixels);
    }
  }
  seg_pixels = std::move(keptPixels);
  seg_lines = std::move(keptLines);
}

}  // namespace trla
