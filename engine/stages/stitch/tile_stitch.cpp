/*
 * Evens out brightness steps along the borders between the tiles of a sensor image. Apply
 * optionally log encodes the image, and StitchTiles lays a grid of vertices, seams and tiles over
 * it. Each inner seam is then measured on plane 0 and turned into tables of small corrections by
 * the best fitting step model. SolveCornerDeltas makes the seams agree where they meet, and one
 * pipe run adds the blended tables to the pixels. The order is fixed: seams are measured before
 * any pixel changes, and corners are solved before their corrections are spread. The seam tables
 * are the state these steps share.
 */
#include "stages/stitch/tile_stitch.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <span>
#include <string>

#include "foundation/core/errors.h"
#include "foundation/host/host.h"
#include "foundation/image/image.h"
#include "foundation/image/pixel_buffer.h"
#include "foundation/math/curves.h"
#include "foundation/math/least_squares.h"
#include "negative/engine_negative.h"
#include "render/pipe/image_stages.h"
#include "render/pipe/pipe.h"
#include "render/stages/log_curves.h"
#include "render/stages/table.h"
#include "stages/noise/noise_curves.h"
#include "stages/stitch/seam_models.h"
#include "stages/stitch/stitch_support.h"

// The level is ignored, so the limit is the same everywhere: with a factor of 4 and a noise of
// 0.002 at level zero, it is 0.008 at each level.
double zv_stitch_noise_threshold::Threshold(double, const dng_noise_function& noise) const {
  return fFactor * noise.Evaluate(0.0);
}

zv_contrast_noise_threshold::zv_contrast_noise_threshold(double contrast, double k)
    : fContrast(contrast), fNoiseMultiplier(k) {
  // Written so that a contrast that is not a number is refused too.
  Require(contrast > 1, "Expected contrast > 1");
}

// Takes a log-encoded level and returns a step in the same encoding. Both candidate steps are
// formed in linear light, one as a ratio and one as a multiple of the noise at zero, and the
// larger wins. Near black the ratio hardly moves the level, so there the noise term sets the
// limit.
double zv_contrast_noise_threshold::Threshold(double level, const dng_noise_function& noise) const {
  const double n = noise.Evaluate(0.0);
  const double linear = ExpDecode100(level);
  return std::max(LogEncode100(linear * fContrast) - level, LogEncode100(linear + fNoiseMultiplier * n) - level);
}

void StitchModelParams::SetSeamThreshold(double factor) {
  fSeamThreshold = std::make_unique<zv_stitch_noise_threshold>(factor);
}

void StitchModelParams::SetModelThreshold(double factor) {
  fModelThreshold = std::make_unique<zv_stitch_noise_threshold>(factor);
}

namespace {

// A row-major grid with checked access. Indices are signed so that a caller can ask Contains about
// a neighbour at -1 before touching it.
template <typename T>
class zv_simple_matrix {
 public:
  zv_simple_matrix(uint32_t rows, uint32_t cols) : fRows(rows), fCols(cols) {
    if (rows == 0 || cols == 0) ThrowProgramError("Empty matrix");
    // Widened before multiplying, so that the product is not formed in 32 bits.
    fElements.resize(size_t{rows} * cols);
  }
  uint32_t Rows() const { return fRows; }
  uint32_t Cols() const { return fCols; }
  T& operator()(int32_t row, int32_t col) { return fElements.at(Index(row, col)); }
  const T& operator()(int32_t row, int32_t col) const { return fElements.at(Index(row, col)); }
  bool Contains(int32_t row, int32_t col) const {
    return row >= 0 && col >= 0 && uint32_t(row) < fRows && uint32_t(col) < fCols;
  }

 private:
  size_t Index(int32_t row, int32_t col) const {
    Require(Contains(row, col), "Matrix index out of range");
    return size_t(row) * fCols + size_t(col);
  }
  uint32_t fRows, fCols;
  std::vector<T> fElements;
};

// A crossing of two grid lines: fV and fH are its pixel row and column, fRow and fCol its place in
// the grid, which SolveCornerDeltas uses to find the seams around it.
struct Vertex {
  int32_t fV = 0, fH = 0;
  int32_t fRow = 0, fCol = 0;
};

// What is added to a pixel before and after the seam. Analyze and the corner step both write
// opposite values, so fAfter stays the negative of fBefore and reading one is enough.
struct DeltaPair {
  double fBefore = 0.0;
  double fAfter = 0.0;
};

/// A begin and an end value for each of the four phases of the mosaic.
using CornerBlock = std::array<std::array<double, 2>, 4>;

// One segment of a grid line between two neighbouring vertices. For a horizontal seam fPosition is
// a row and fBegin to fEnd a half-open range of columns; for a vertical one the roles swap.
// fPosition is the first row or column after the seam.
struct Seam {
  bool fHorizontal = false;
  int32_t fPosition = 0;
  int32_t fBegin = 0;
  int32_t fEnd = 0;
  /// List n serves the pixels whose coordinate across the seam has the parity of fPosition + n.
  std::array<std::vector<DeltaPair>, 2> fDeltas;
  // End corrections by phase, index 0 at fBegin and 1 at fEnd. They hold values only between the
  // solving of the vertices and the spreading, which adds them to fDeltas and clears them.
  CornerBlock fCornerBefore{};
  CornerBlock fCornerAfter{};

  void Init(bool horizontal, int32_t position, int32_t begin, int32_t end) {
    if (end <= begin) ThrowProgramError("bad begin/end");
    fHorizontal = horizontal;
    fPosition = position;
    fBegin = begin;
    fEnd = end;
    // Zero entries matter: the seams on the image's outer edge are not analyzed, yet the apply
    // stage reads them like the others.
    for (auto& list : fDeltas) list.assign(size_t(end - begin), {});
  }

  // Returns whether corrections were written. On false the lists are all zero but keep their full
  // length, so the seam can still be applied.
  bool Analyze(const dng_image& image, uint32_t plane, const StitchParams& params);
};

struct Tile {
  int32_t fRow = 0, fCol = 0;
  dng_rect fArea;
};

// The mean stays in the image's encoding, while the sigma is in linear light, because NoiseSigma
// evaluates the noise at the decoded level.
struct BandStats {
  double fMean;
  double fSigma;
};

// Drops the `trim` smallest and largest values before averaging, so that single outliers do not
// move the result: eight values with a trim of 2 leave the middle four. It sorts a copy, since the
// caller still needs the band in spatial order for the edge levels.
BandStats RobustBandStats(std::span<const double> values, int32_t trim, bool logEncoded) {
  const uint32_t count = uint32_t(values.size());
  // At least one value must survive the trimming, or the divisions below would be by zero.
  if (trim < 0 || count <= 2 * uint32_t(trim)) ThrowProgramError("bad rank");
  std::vector<double> sorted(values.begin(), values.end());
  std::sort(sorted.begin(), sorted.end());
  const auto kept = std::span(sorted).subspan(size_t(trim), count - 2 * size_t(trim));
  double sum = 0, linearSum = 0, linearSquares = 0;
  for (const double v : kept) {
    sum += v;
    const double g = logEncoded ? ExpDecode100(v) : v;
    linearSum += g;
    linearSquares += g * g;
  }
  const double n = double(kept.size());
  const double linearMean = linearSum / n;
  // Rounding can push the variance of a flat band slightly below zero, and the square root would
  // then give a NaN.
  return {sum / n, std::sqrt(std::max(0.0, linearSquares / n - linearMean * linearMean))};
}

/// One plane of an area as floats, 1.0 being white.
std::vector<float> ReadFloats(const dng_image& image, const dng_rect& area, uint32_t plane) {
  const size_t count = size_t(area.H()) * area.W();
  const PixelType type = image.GetPixelType();
  std::vector<uint8_t> raw(count * image.PixelSize());
  dng_pixel_buffer buffer(area, plane, 1, type, PlanarConfiguration::kInterleaved, raw.data());
  image.Get(buffer);
  std::vector<float> result(count);
  size_t k = 0;
  for (int32_t row = area.t; row < area.b; ++row) {
    for (int32_t col = area.l; col < area.r; ++col, ++k) {
      // Integers are divided by their full range, so 65535 or 255 becomes 1.0; floats pass
      // unchanged.
      switch (type) {
        case PixelType::kUint16: result[k] = float(*buffer.ConstPixel<uint16_t>(row, col)) / 65535.0f; break;
        case PixelType::kFloat: result[k] = *buffer.ConstPixel<float>(row, col); break;
        case PixelType::kUint8: result[k] = float(*buffer.ConstPixel<uint8_t>(row, col)) / 255.0f; break;
        default: ThrowProgramError("The stitch reads 8-bit, 16-bit and float images");
      }
    }
  }
  return result;
}

// Works in stages over one list of samples: measure, reject, smooth, prune, choose models, write
// deltas. Later stages rely on fValid, and k and c count the samples that survive the first
// rejection and the smoothing with pruning.
bool Seam::Analyze(const dng_image& image, uint32_t plane, const StitchParams& params) {
  const StitchModelParams& model = params.Model();
  const int32_t length = fEnd - fBegin;
  // Reset first, so that each early return below leaves a seam that corrects nothing.
  for (auto& list : fDeltas) list.assign(size_t(std::max(0, length)), {});
  if (length <= 0) return false;
  const size_t positions = size_t(length);
  // Sample 2 * p + n is position p along the seam at parity n across it. So s % 4 is the phase
  // within the 2 by 2 mosaic, counted from the seam's own origin, and s + 4 is the next sample of
  // the same phase, two positions on.
  SampleList samples(2 * positions);
  const int32_t w = model.fPerpFilterWidth;
  // Bands start at multiples of w, so an odd width would give the middle band the other parity and
  // mix colours.
  if (w % 2 != 0) ThrowProgramError("fPerpFilterWidth must be even");
  if (w <= 0) ThrowProgramError("bad rank");

  // The strip, stored along by across.
  const int32_t across0 = fPosition - 2 * w;
  const int32_t acrossCount = 4 * w;
  const dng_rect area = fHorizontal ? dng_rect(across0, fBegin, across0 + acrossCount, fEnd)
                                    : dng_rect(fBegin, across0, fEnd, across0 + acrossCount);
  const std::vector<float> strip = ReadFloats(image, area, plane);
  // A horizontal seam runs along the rows of the strip and a vertical one down its columns; this
  // hides the difference from the measuring loop.
  const auto at = [&](size_t along, int32_t across) -> double {
    return fHorizontal ? strip[size_t(across) * positions + along]
                       : strip[along * size_t(acrossCount) + size_t(across)];
  };

  // Measure.
  std::vector<double> band(static_cast<size_t>(w));
  std::vector<std::array<double, 2>> sigmas(samples.size());
  for (size_t p = 0; p < positions; ++p) {
    for (int32_t n = 0; n < 2; ++n) {
      SeamSample& sample = samples[2 * p + size_t(n)];
      for (int32_t m = 0; m < 3; ++m) {
        // Each band takes w samples of one parity, two pixels apart. With w = 4 the strip is 16
        // wide and the seam lies at 8; for n = 0 the bands read 0, 2, 4, 6, then 4, 6, 8, 10, then
        // 8, 10, 12, 14.
        for (int32_t t = 0; t < w; ++t) band[size_t(t)] = at(p, m * w + n + 2 * t);
        const BandStats stats = RobustBandStats(band, model.fTrimCount, model.fLogEncode);
        sample.fBandMean[size_t(m)] = stats.fMean;
        if (m == 0) sigmas[2 * p + size_t(n)][0] = stats.fSigma;
        if (m == 2) sigmas[2 * p + size_t(n)][1] = stats.fSigma;
        // The edge levels are the samples nearest the seam: the last of the band before it and the
        // first of the band after it. The middle one averages the two around the seam, offsets 6
        // and 8 in the example above.
        if (m == 0) sample.fEdge[0] = band[size_t(w - 1)];
        if (m == 1) sample.fEdge[1] = (band[size_t((w - 1) / 2)] + band[size_t(w / 2)]) * 0.5;
        if (m == 2) sample.fEdge[2] = band[0];
      }
    }
  }

  // Samples that picture content, noise or clipping disturbs.
  uint32_t k = 0;
  for (size_t s = 0; s < samples.size(); ++s) {
    SeamSample& sample = samples[s];
    const double a = sample.fBandMean[0], b = sample.fBandMean[2];
    // The stricter threshold of the two sides counts, so a step must be plausible at both levels.
    // A spread above three times the expected noise on either side points to picture detail rather
    // than a flat area.
    if (std::abs(a - b) > std::min(params.SeamThreshold(a), params.SeamThreshold(b)) ||
        sigmas[s][0] > 3 * params.NoiseSigma(a) || sigmas[s][1] > 3 * params.NoiseSigma(b) || a > model.fMaxLevel ||
        b > model.fMaxLevel || a < model.fMinLevel || b < model.fMinLevel) {
      sample.fValid = false;
    }
    k += sample.fValid;
  }

  // Smooth along the seam, over samples of the same class.
  const int64_t total = int64_t(samples.size());
  uint32_t c = 0;
  for (int64_t s = 0; s < total; ++s) {
    SeamSample& sample = samples[size_t(s)];
    std::array<double, 3> bandSum{}, edgeSum{}, validBandSum{}, validEdgeSum{};
    uint32_t all = 0, valid = 0;
    const int64_t radius = std::max(0, model.fWindowRadius);
    // The radius counts samples of the same phase, and the window is cut short at the ends of the
    // seam. With 40 samples, s = 5 and a radius of 3, g runs from -1 to 3 and reads samples 1, 5,
    // 9, 13 and 17.
    for (int64_t g = std::max(-radius, -(s / 4)); g <= std::min(radius, (total - 1 - s) / 4); ++g) {
      const int64_t index = s + 4 * g;
      const SeamSample& other = samples[size_t(index)];
      ++all;
      for (size_t j = 0; j < 3; ++j) {
        bandSum[j] += other.fBandMean[j];
        edgeSum[j] += other.fEdge[j];
      }
      // fValid is also cleared further down in this same loop, so a window leaves out earlier
      // samples that have just been dropped. Changing the order of the loop would change the
      // result.
      if (!other.fValid) continue;
      ++valid;
      for (size_t j = 0; j < 3; ++j) {
        validBandSum[j] += other.fBandMean[j];
        validEdgeSum[j] += other.fEdge[j];
      }
    }
    for (size_t j = 0; j < 3; ++j) {
      sample.fWindowBandMean[j] = bandSum[j] / all;
      sample.fWindowEdge[j] = edgeSum[j] / all;
      // Without a valid sample in the window these averages keep their initial -1 and the sample
      // is dropped below, so the marker is not taken for a level.
      if (valid > 0) {
        sample.fWindowValidBandMean[j] = validBandSum[j] / valid;
        sample.fWindowValidEdge[j] = validEdgeSum[j] / valid;
      }
    }
    if (valid == 0) sample.fValid = false;
    // The step is tested again on the averages of valid samples, where a steady excess shows more
    // clearly than in single noisy samples.
    if (sample.fValid) {
      const double a = sample.fWindowValidBandMean[0], b = sample.fWindowValidBandMean[2];
      if (std::abs(a - b) > std::min(params.SeamThreshold(a), params.SeamThreshold(b))) sample.fValid = false;
    }
    c += sample.fValid;
  }

  // Samples are marked first and dropped together after a pass. Dropping at once would let one
  // loss make its neighbour isolated, then the next, and so eat along the whole phase.
  const auto dropMarked = [&] {
    for (SeamSample& sample : samples) {
      if (sample.fIsolated) sample.fValid = false;
      sample.fIsolated = false;
    }
  };
  const auto validAt = [&](int64_t index) { return samples[size_t(index)].fValid; };

  // Samples whose same-class neighbours are not valid.
  for (int64_t p = 0; p < int64_t(positions); ++p) {
    const int64_t even = 2 * p, odd = 2 * p + 1;
    if (validAt(even) && (!validAt(std::max<int64_t>(0, even - 4)) || !validAt(std::min(total - 1, even + 4)))) {
      samples[size_t(even)].fIsolated = true;
      // c must stay the number of valid samples, since the minimum is checked only after the
      // pruning.
      --c;
    }
    if (validAt(odd) && (!validAt(std::max<int64_t>(0, odd - 4)) || !validAt(std::min(total - 1, odd + 4)))) {
      samples[size_t(odd)].fIsolated = true;
      --c;
    }
  }
  dropMarked();

  // Runs of fewer than eight.
  for (int64_t s = 0; s < total; ++s) {
    if (!validAt(s)) continue;
    int run = 1;
    // Counts the run of valid samples of one phase in both directions, and stops at eight because
    // a longer run changes nothing.
    for (int64_t index = s - 4; index >= 0 && validAt(index) && run < 8; index -= 4) ++run;
    for (int64_t index = s + 4; index + 1 < total && validAt(index) && run < 8; index += 4) ++run;
    if (run < 8) {
      samples[size_t(s)].fIsolated = true;
      --c;
    }
  }
  dropMarked();

  // Both counts must hold: enough samples fit for use at first, and enough left after smoothing
  // and pruning.
  if (k < uint32_t(model.fMinSamples) || c < uint32_t(model.fMinFilteredSamples)) return false;

  // Where the single pixels at the seam step more than the bands, the models work on the smoother bands.
  int edgeClasses = 0;
  for (size_t q = 0; q < 4; ++q) {
    double edgeMax = 0, bandMax = 0, edgeSum = 0, bandSum = 0;
    uint32_t count = 0;
    for (size_t s = q; s < samples.size(); s += 4) {
      if (!samples[s].fValid) continue;
      const double edge = std::abs(samples[s].fWindowValidEdge[2] - samples[s].fWindowValidEdge[0]);
      const double bandStep = std::abs(samples[s].fWindowValidBandMean[2] - samples[s].fWindowValidBandMean[0]);
      edgeMax = std::max(edgeMax, edge);
      bandMax = std::max(bandMax, bandStep);
      edgeSum += edge;
      bandSum += bandStep;
      ++count;
    }
    const double edgeMean = count ? edgeSum / count : 0, bandMean = count ? bandSum / count : 0;
    // A phase counts when either its largest or its mean edge step exceeds that of the bands; two
    // such phases out of four switch all samples over.
    edgeClasses += edgeMax > bandMax || edgeMean > bandMean;
  }
  if (edgeClasses >= 2) {
    // The band levels are copied over the edge fields, so the fitting and the final evaluation
    // both read them without knowing of the switch.
    for (SeamSample& sample : samples) {
      sample.fEdge = sample.fBandMean;
      sample.fWindowEdge = sample.fWindowBandMean;
      sample.fWindowValidEdge = sample.fWindowValidBandMean;
    }
  }

  const std::vector<std::unique_ptr<StitchModel>> candidates = StitchCandidates(model.fSpatialModels);

  // Fits and scores a fresh clone of each candidate, so that the shared candidates stay unfitted
  // for the next phase. Returns null when no candidate gives a valid fit with an acceptable score.
  const auto choose = [&](int32_t cls) {
    std::unique_ptr<StitchModel> best;
    double bestScore = 0, bestResidual = std::numeric_limits<float>::max();
    for (const auto& candidate : candidates) {
      std::unique_ptr<StitchModel> clone = candidate->Clone();
      clone->Fit(samples, cls, params);
      if (!clone->fValid) continue;
      double residual = 0;
      const double score = clone->Score(samples, cls, residual, params);
      // A higher score wins, and on equal scores the lower residual. On a full tie the earlier
      // candidate stays, so the order of StitchCandidates matters.
      if (score >= bestScore && (score > bestScore || residual < bestResidual)) {
        best = std::move(clone);
        bestScore = score;
        bestResidual = residual;
      }
    }
    return best;
  };

  const std::unique_ptr<StitchModel> global = choose(-1);
  std::array<std::unique_ptr<StitchModel>, 4> classModels;
  bool everyClass = true;
  for (int32_t q = 0; q < 4; ++q) {
    classModels[size_t(q)] = choose(q);
    everyClass = everyClass && classModels[size_t(q)];
  }
  // It is all or nothing: if a single phase lacks a model, all four use the one fitted to all
  // samples, so the phases of a seam are not corrected by a mixture of both kinds.
  if (!everyClass) {
    if (!global) return false;
    for (auto& each : classModels) each = global->Clone();
  }

  for (size_t p = 0; p < positions; ++p) {
    const double t = PositionOf(p, positions);
    for (size_t n = 0; n < 2; ++n) {
      const size_t s = 2 * p + n;
      // Uses the average over all samples in the window, not just the valid ones, so there is a
      // level at each position, including those that were rejected for the fit.
      const double v = classModels[s % 4]->Evaluate(samples[s].fWindowEdge[0], t);
      // Half the predicted step goes to each side: a step of 0.02 raises the side before by 0.01
      // and lowers the side after by 0.01.
      fDeltas[n][p] = {0.5 * v, -0.5 * v};
    }
  }
  return true;
}

using VertexMatrix = zv_simple_matrix<Vertex>;
using SeamMatrix = zv_simple_matrix<Seam>;
using TileMatrix = zv_simple_matrix<Tile>;

/// The list and the first entry of a phase on a seam; the phase's other entries follow every second one.
struct PhaseEntries {
  std::vector<DeltaPair>* fList;
  size_t fFirst;
};

// Phases here follow the image's coordinates, unlike s % 4 in Analyze: bit 0 of k is the parity
// across the seam and bit 1 the parity along it. For k = 2, fPosition = 101 and fBegin = 51 this
// gives list 1, which serves the even coordinate 102, and entry 0, which is the odd coordinate 51.
PhaseEntries EntriesOf(Seam& seam, int32_t k) {
  auto& list = seam.fDeltas[size_t((k + seam.fPosition) & 1)];
  return {&list, size_t(((k >> 1) + seam.fBegin) & 1)};
}

DeltaPair& FirstOf(Seam& seam, int32_t k) {
  const PhaseEntries entries = EntriesOf(seam, k);
  if (entries.fList->size() <= entries.fFirst) ThrowProgramError("bad deltas");
  return (*entries.fList)[entries.fFirst];
}

DeltaPair& LastOf(Seam& seam, int32_t k) {
  const PhaseEntries entries = EntriesOf(seam, k);
  const size_t count = entries.fList->size();
  if (count <= entries.fFirst) ThrowProgramError("bad deltas");
  size_t last = count - 1;
  // Steps back to the phase's own parity: with ten entries and fFirst 0, the last index 9 becomes
  // 8. The check above keeps the result from falling below fFirst.
  if ((last & 1) != entries.fFirst) --last;
  return (*entries.fList)[last];
}

/// Reconciles the four seams that meet at each inner vertex, and spreads the end corrections along them.
void SolveCornerDeltas(SeamMatrix& horizontal, SeamMatrix& vertical, const VertexMatrix& vertices) {
  // The first four rows of kP hold only differences, so adding one constant to all four unknowns
  // would go unnoticed; the row of ones ties their sum down.
  static constexpr double kP[5][4] = {{1, -1, 0, 0}, {0, 1, 0, -1}, {0, 0, 1, -1}, {1, 0, -1, 0}, {1, 1, 1, 1}};
  static constexpr double kQ[5][4] = {{1, 0, 0, 1}, {-1, 1, 0, 0}, {0, -1, -1, 0}, {0, 0, 1, -1}, {1, 1, 1, 1}};
  const auto pseudoInverse = [](const double(&m)[5][4]) {
    dng_matrix_nr matrix(5, 4);
    for (uint32_t r = 0; r < 5; ++r) {
      for (uint32_t c = 0; c < 4; ++c) matrix(r + 1, c + 1) = m[r][c];
    }
    return PseudoInverseNR(matrix);
  };
  // The systems do not depend on the vertex or the phase, so one inverse of each serves the whole
  // grid.
  const dng_matrix_nr pInverse = pseudoInverse(kP);
  const dng_matrix_nr qInverse = pseudoInverse(kQ);

  // Vertices on the image's edge are left out, since four inner seams meet only at the inner ones.
  for (int32_t row = 1; row + 1 < int32_t(vertices.Rows()); ++row) {
    for (int32_t col = 1; col + 1 < int32_t(vertices.Cols()); ++col) {
      const Vertex& vertex = vertices(row, col);
      const int32_t i = vertex.fRow, j = vertex.fCol;
      if (!vertical.Contains(i - 1, j) || !vertical.Contains(i, j) || !horizontal.Contains(i, j - 1) ||
          !horizontal.Contains(i, j)) {
        ThrowProgramError("bad north");
      }
      Seam& north = vertical(i - 1, j);
      Seam& south = vertical(i, j);
      Seam& west = horizontal(i, j - 1);
      Seam& east = horizontal(i, j);
      for (int32_t k = 0; k < 4; ++k) {
        // An exception gives up only this phase at this vertex. The corner values are written
        // after the calls that can throw, so they stay zero.
        try {
          // These are the entries closest to the vertex: the ends of the north and west seams and
          // the beginnings of the south and east ones.
          const double e = LastOf(north, k).fBefore;
          const double f = FirstOf(south, k).fBefore;
          const double g = FirstOf(east, k).fBefore;
          const double h = LastOf(west, k).fBefore;
          const double mean = -(e - f + g - h) * 0.25;
          dng_vector_nr y1(5);
          y1[1] = 2 * (mean + e);
          y1[2] = 2 * (mean + g);
          y1[3] = 2 * (mean + f);
          y1[4] = 2 * (mean + h);
          const dng_vector_nr a = MatrixVectorMultiplyNR(pInverse, y1);
          // Here a holds the total correction wanted at the vertex in the upper left, upper right,
          // lower left and lower right tile. Each tile touches two seams, so its equation asks
          // what their ends must still add: for the upper left tile, b[1] + b[4] = a[1] - e - h.
          dng_vector_nr y2(5);
          y2[1] = a[1] - e - h;
          y2[2] = a[2] + e - g;
          y2[3] = a[4] + g + f;
          y2[4] = a[3] + h - f;
          const dng_vector_nr b = MatrixVectorMultiplyNR(qInverse, y2);
          // Seams that end at the vertex take the value at index 1, those that begin there at
          // index 0, so the two vertices of a seam do not overwrite each other.
          north.fCornerBefore[size_t(k)][1] = b[1];
          north.fCornerAfter[size_t(k)][1] = -b[1];
          east.fCornerBefore[size_t(k)][0] = b[2];
          east.fCornerAfter[size_t(k)][0] = -b[2];
          south.fCornerBefore[size_t(k)][0] = b[3];
          south.fCornerAfter[size_t(k)][0] = -b[3];
          west.fCornerBefore[size_t(k)][1] = b[4];
          west.fCornerAfter[size_t(k)][1] = -b[4];
        } catch (const dng_exception&) {
        }
      }
    }
  }

  // Adds a straight ramp between the two end corrections to the entries of each phase. In a list
  // of 101 entries with ends 0 and 0.004, entry 25 gains 0.001. It must wait until all vertices
  // are solved, because it changes the end entries that the solving reads.
  const auto spread = [](Seam& seam) {
    for (int32_t k = 0; k < 4; ++k) {
      const PhaseEntries entries = EntriesOf(seam, k);
      std::vector<DeltaPair>& list = *entries.fList;
      // A single entry would make the divisor of t zero.
      if (list.size() < 2) ThrowProgramError("bad deltas");
      const auto& before = seam.fCornerBefore[size_t(k)];
      const auto& after = seam.fCornerAfter[size_t(k)];
      for (size_t e = entries.fFirst; e < list.size(); e += 2) {
        const double t = double(e) / double(list.size() - 1);
        list[e].fBefore += before[0] + (before[1] - before[0]) * t;
        list[e].fAfter += after[0] + (after[1] - after[0]) * t;
      }
    }
    seam.fCornerBefore = {};
    seam.fCornerAfter = {};
  };
  // The first and last columns here, and the first and last rows below, are the image's outer edge
  // and keep their zero corrections.
  for (int32_t i = 0; i < int32_t(vertical.Rows()); ++i) {
    for (int32_t j = 1; j + 1 < int32_t(vertical.Cols()); ++j) spread(vertical(i, j));
  }
  for (int32_t i = 1; i + 1 < int32_t(horizontal.Rows()); ++i) {
    for (int32_t j = 0; j < int32_t(horizontal.Cols()); ++j) spread(horizontal(i, j));
  }
}

/// Adds to every pixel of a tile the corrections of the four seams around it, blended by distance.
class zv_stage_apply_deltas final : public zv_pipe_stage {
 public:
  zv_stage_apply_deltas(uint32_t planes, const TileMatrix& tiles, const SeamMatrix& horizontal,
                        const SeamMatrix& vertical)
      : zv_pipe_stage({.fPlanes = planes, .fSupports32 = true, .fRangeMode = RangeMode::kUnitToUnit}),
        fTiles(tiles),
        fHorizontal(horizontal),
        fVertical(vertical) {}

  // Visits the tiles that overlap the given area and works in image coordinates, so the result for
  // a pixel depends only on its place, its value and the seam tables.
  void Process32InPlace(zv_pipe_worker&, zv_pipe_buffer_32& buffer, const dng_rect& area) override {
    for (int32_t i = 0; i < int32_t(fTiles.Rows()); ++i) {
      for (int32_t j = 0; j < int32_t(fTiles.Cols()); ++j) {
        const Tile& tile = fTiles(i, j);
        // Any overlap is corrected, however thin: which pixels a pipe tile holds must not matter.
        const dng_rect overlap = tile.fArea & area;
        if (overlap.IsEmpty()) continue;
        // Weights run from 0 on the first row or column to 1 on the last. This stage runs only
        // after an Analyze has succeeded, so the band width is at least 2 and the grid spacing
        // keeps tile sides at 4 or more, which keeps the divisor above zero.
        const float sv = 1.0f / float(int64_t(tile.fArea.H()) - 1);
        const float sh = 1.0f / float(int64_t(tile.fArea.W()) - 1);
        const Seam& above = fHorizontal(i, j);
        const Seam& below = fHorizontal(i + 1, j);
        const Seam& left = fVertical(i, j);
        const Seam& right = fVertical(i, j + 1);
        // All planes get the same corrections, which were measured on plane 0 alone.
        for (uint32_t q = 0; q < fPlanes; ++q) {
          for (int32_t y = overlap.t; y < overlap.b; ++y) {
            const int32_t dy = y - tile.fArea.t;
            const auto& northList = above.fDeltas[size_t(dy & 1)];
            // The difference is negative here, yet its lowest bit still gives the parity: the
            // tile's last row has -1 and reads list 1, which matches fPosition + 1.
            const auto& southList = below.fDeltas[size_t((y - tile.fArea.b) & 1)];
            float* pixel = buffer.Pixel<float>(y, overlap.l, q);
            for (int32_t x = overlap.l; x < overlap.r; ++x, ++pixel) {
              const int32_t dx = x - tile.fArea.l;
              // The tile lies after its upper and left seams and before its lower and right ones,
              // hence fAfter for two and fBefore for the others.
              const float north = float(northList[size_t(dx)].fAfter);
              const float south = float(southList[size_t(dx)].fBefore);
              const float west = float(left.fDeltas[size_t(dx & 1)][size_t(dy)].fAfter);
              const float east = float(right.fDeltas[size_t((x - tile.fArea.r) & 1)][size_t(dy)].fBefore);
              // Two separate linear blends are added to the pixel. In a tile 101 wide with west
              // 0.004 and east 0.008, column 25 gets 0.005 from the left and right seams.
              const float v =
                  ((east - west) * float(dx) * sh + west) + ((south - north) * (float(dy) * sv) + north) + *pixel;
              *pixel = std::max(0.0f, std::min(v, 1.0f));
            }
          }
        }
      }
    }
  }

 private:
  // Held by reference, so the matrices must outlive the pipe run.
  const TileMatrix& fTiles;
  const SeamMatrix& fHorizontal;
  const SeamMatrix& fVertical;
};

void ApplySeamDeltas(dng_host& host, dng_image& image, const TileMatrix& tiles, const SeamMatrix& horizontal,
                     const SeamMatrix& vertical) {
  zv_pipe pipe("ApplyDeltas");
  // Source and target are the same image, which works because a corrected pixel needs no
  // neighbouring pixels.
  AppendStage_GetImage(pipe, image);
  zv_stage_apply_deltas stage(image.Planes(), tiles, horizontal, vertical);
  pipe.AppendStage(stage);
  AppendStage_PutImage(pipe, image, Dither::kOff);
  pipe.PrepareAndRun(host, image.Bounds(), BufferType::k32);
}

/// The borders with the image's edges around them; empty when two lie too close for the measuring bands.
std::vector<int32_t> GridLines(int32_t first, const std::vector<int32_t>& borders, int32_t last, int32_t spacing) {
  std::vector<int32_t> lines{first};
  lines.insert(lines.end(), borders.begin(), borders.end());
  lines.push_back(last);
  for (size_t k = 1; k < lines.size(); ++k) {
    if (int64_t(lines[k]) - lines[k - 1] < int64_t(spacing) || lines[k] < first || lines[k] > last) return {};
  }
  return lines;
}

void StitchTiles(dng_image& image, const StitchParams& params, dng_host& host) {
  const dng_rect bounds = image.Bounds();
  const StitchModelParams& model = params.Model();
  // A seam's strip reaches twice the filter width to each side, so this spacing keeps it within
  // the adjoining tiles. The doubling is done in 64 bits and capped to fit the result.
  const int32_t spacing = int32_t(std::min<int64_t>(INT32_MAX, 2 * int64_t(model.fPerpFilterWidth)));
  const std::vector<int32_t> rows = GridLines(bounds.t, model.fRowBoundaries, bounds.b, spacing);
  const std::vector<int32_t> cols = GridLines(bounds.l, model.fColBoundaries, bounds.r, spacing);
  // An unusable grid in either direction leaves the image as it is.
  if (rows.empty() || cols.empty()) return;
  const uint32_t rowCount = uint32_t(rows.size()), colCount = uint32_t(cols.size());

  VertexMatrix vertices(rowCount, colCount);
  for (int32_t i = 0; i < int32_t(rowCount); ++i) {
    for (int32_t j = 0; j < int32_t(colCount); ++j) vertices(i, j) = {rows[size_t(i)], cols[size_t(j)], i, j};
  }
  // The matrix includes the lines at the top and bottom edge, so that each tile finds a seam on
  // all four sides.
  SeamMatrix horizontal(rowCount, colCount - 1);
  for (int32_t i = 0; i < int32_t(rowCount); ++i) {
    for (int32_t j = 0; j + 1 < int32_t(colCount); ++j) {
      horizontal(i, j).Init(true, rows[size_t(i)], cols[size_t(j)], cols[size_t(j) + 1]);
    }
  }
  SeamMatrix vertical(rowCount - 1, colCount);
  for (int32_t i = 0; i + 1 < int32_t(rowCount); ++i) {
    for (int32_t j = 0; j < int32_t(colCount); ++j) {
      vertical(i, j).Init(false, cols[size_t(j)], rows[size_t(i)], rows[size_t(i) + 1]);
    }
  }
  TileMatrix tiles(rowCount - 1, colCount - 1);
  for (int32_t i = 0; i + 1 < int32_t(rowCount); ++i) {
    for (int32_t j = 0; j + 1 < int32_t(colCount); ++j) {
      tiles(i, j) = {i, j, dng_rect(rows[size_t(i)], cols[size_t(j)], rows[size_t(i) + 1], cols[size_t(j) + 1])};
    }
  }

  bool any = false;
  for (int32_t i = 0; i < int32_t(vertical.Rows()); ++i) {
    // Analyze stands left of the `||` on purpose: the other way round, the first success would
    // skip the analysis of all later seams.
    for (int32_t j = 1; j + 1 < int32_t(colCount); ++j) any = vertical(i, j).Analyze(image, 0, params) || any;
  }
  for (int32_t i = 1; i + 1 < int32_t(rowCount); ++i) {
    for (int32_t j = 0; j < int32_t(horizontal.Cols()); ++j) any = horizontal(i, j).Analyze(image, 0, params) || any;
  }
  if (!any) return;
  SolveCornerDeltas(horizontal, vertical, vertices);
  ApplySeamDeltas(host, image, tiles, horizontal, vertical);
}

void MapThrough(dng_host& host, dng_image& image, const dng_1d_function& function, std::string_view name) {
  zv_pipe pipe(name);
  AppendStage_GetImage(pipe, image);
  AppendStage_1dFunction(pipe, function, image.Planes());
  AppendStage_PutImage(pipe, image, Dither::kOff);
  pipe.PrepareAndRun(host, image.Bounds(), BufferType::k32);
}

}  // namespace

dng_opcode_AdaptiveTileStitch::dng_opcode_AdaptiveTileStitch(std::unique_ptr<StitchModelParams> params)
    : dng_opcode(kOpcodePrivate, kDNGVersion1_4, 0), fParams(std::move(params)) {}

dng_opcode_AdaptiveTileStitch::~dng_opcode_AdaptiveTileStitch() = default;

void dng_opcode_AdaptiveTileStitch::Apply(dng_host& host, dng_negative& negative, std::unique_ptr<dng_image>& image) {
  if (!fParams || (fParams->fRowBoundaries.empty() && fParams->fColBoundaries.empty())) return;
  // The cast is unchecked, so the negative passed in must really be a zv_negative.
  const zv_raw_noise noise = MakeRawNoiseCurve(static_cast<const zv_negative&>(negative), 1.0, 0, 0);
  // From here on the record is read through params, with its defaults settled.
  const StitchParams params(fParams, noise.fCurve);
  const bool logEncode = params.Model().fLogEncode;
  if (logEncode) MapThrough(host, *image, zv_function_log_encode(0, 0), "dng_opcode_AdaptiveTileStitch-LogEncode");
  StitchTiles(*image, params, host);
  // Undoes the encoding even when StitchTiles found nothing to correct, since the image was
  // already encoded by then.
  if (logEncode) MapThrough(host, *image, zv_function_log_decode(0, 0), "dng_opcode_AdaptiveTileStitch-LogDecode");
}

// Returns null when there are no borders to stitch, and then leaves the caller's pointer
// untouched; otherwise the opcode takes ownership and the caller's pointer becomes empty.
std::unique_ptr<dng_opcode> MakeAdaptiveTileStitchOpcode(std::unique_ptr<StitchModelParams>& params) {
  if (!params || (params->fRowBoundaries.empty() && params->fColBoundaries.empty())) return nullptr;
  return std::make_unique<dng_opcode_AdaptiveTileStitch>(std::move(params));
}
