/*
 * Supplies the raw-stage corrections for Hasselblad sensors: a remapping of reserved sample codes,
 * a row-by-row neighbour filter, and the removal of a step between two sensor halves. The step is
 * either given by the caller, as polynomial coefficients that AppendSeamCurve and AppendSeamRows
 * turn into standard opcodes, or measured on the image by the stitch opcode. In that opcode, Apply
 * copies a narrow strip around the seam, three fits each propose corrections from it, a common
 * score picks one, and only then is the image changed. The fits share fBest, which Apply must
 * reset before they run.
 */
#include "raw/hasselblad/private_opcodes.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <span>

#include "foundation/core/errors.h"
#include "foundation/host/host.h"
#include "foundation/image/image.h"
#include "foundation/image/pixel_buffer.h"
#include "foundation/math/least_squares.h"
#include "negative/opcodes/mapping_opcodes.h"
#include "negative/opcodes/opcode_list.h"
#include "raw/camera_data/hasselblad_bodies.h"

namespace {

// The 16-bit codes fall into three ranges: below 0x8000 they are plain levels, from 0x8000 to
// 0x9FFF they stand for clipped samples, and from 0xA000 on for samples below black.
constexpr uint16_t kFirstClipped = 0x8000;
constexpr uint16_t kFirstBelowBlack = 0xA000;

/// The strip reaches this many columns to each side of the seam.
constexpr int32_t kStripHalf = 16;
// Three windows of eight same-parity samples, starting 0, 8 and 16 columns in, fill this width
// exactly: for parity 1 the last one ends at column 17 + 14 = 31.
constexpr int32_t kStripWidth = 2 * kStripHalf;
constexpr uint32_t kWindow = 8;            ///< Same-parity samples in each window.
constexpr int32_t kSmoothReach = 15;       ///< Rows of the same parity each way that a smoothed entry takes.
constexpr uint32_t kMinUsableRaw = 16;     ///< Fewer usable raw entries leave the seam alone.
constexpr uint32_t kMinUsableSmooth = 4;   ///< And so do fewer usable smoothed ones.
constexpr uint32_t kMinRampEntries = 16;   ///< In each of the top, middle and bottom of the strip.
constexpr uint32_t kMinOffsetEntries = 4;  ///< Of each colour.
constexpr uint32_t kCurveLevels = 65536;
// At this level the fade in SeamCurveLevel has taken the correction to nothing, so the two must
// change together.
constexpr uint32_t kCurveEnd = 2048;  ///< Levels from here on are left as they are.

// Horner's scheme, from the highest coefficient down; `c` must hold at least degree + 1 entries.
double Polynomial(std::span<const double> c, int32_t degree, double x) {
  double value = 0;
  for (int32_t i = degree; i >= 0; --i) value = value * x + c[size_t(i)];
  return value;
}

// Reorders `values`, which must not be empty. For an even count the lower middle value is the
// largest of those that nth_element left in front: {4, 1, 3, 2} gives (2 + 3) / 2 = 2.5.
double Median(std::vector<double>& values) {
  const size_t half = values.size() / 2;
  std::ranges::nth_element(values, values.begin() + long(half));
  const double upper = values[half];
  if (values.size() % 2 == 1) return upper;
  const double lower = *std::max_element(values.begin(), values.begin() + long(half));
  return (lower + upper) / 2;
}

// An empty vector would divide by zero, so the caller checks for one first.
double Mean(const std::vector<double>& values) {
  double sum = 0;
  for (const double v : values) sum += v;
  return sum / double(values.size());
}

/// The mean and deviation of eight samples without the lowest and the highest.
struct TrimmedWindow {
  double fMean;
  double fDeviation;
};

// Steps two columns at a time, so all eight samples have the same column parity and thus one
// colour of the mosaic. Dropping both extremes keeps a single hot or dead pixel out: seven samples
// of 10 and one of 500 give a mean of 10 and a deviation of 0.
TrimmedWindow Trimmed(const uint16_t* row, int32_t first) {
  std::array<double, kWindow> samples{};
  for (uint32_t i = 0; i < kWindow; ++i) samples[i] = row[first + 2 * int32_t(i)];
  std::ranges::sort(samples);
  double s1 = 0;
  double s2 = 0;
  for (uint32_t i = 1; i + 1 < kWindow; ++i) {
    s1 += samples[i];
    s2 += samples[i] * samples[i];
  }
  // The sample deviation of the six that are kept; the max stops rounding from handing sqrt a tiny
  // negative number.
  constexpr double kKept = kWindow - 2;
  return {s1 / kKept, std::sqrt(std::max(0.0, (kKept * s2 - s1 * s1) / (kKept * (kKept - 1))))};
}

/// The least-squares polynomial of `degree` through the points, or nothing when the solver fails on them.
std::optional<std::array<double, 4>> FitPolynomial(dng_host& host, const std::vector<double>& x,
                                                   const std::vector<double>& y, int32_t degree) {
  // The result has room for four coefficients, so `degree` may be 3 at most; those above `degree`
  // stay 0, which lets callers read the first three whatever the degree.
  const auto rows = uint32_t(x.size());
  const auto cols = uint32_t(degree + 1);
  if (rows == 0) return std::nullopt;
  try {
    dng_matrix_nr design(rows, cols);
    dng_vector_nr values(rows);
    for (uint32_t r = 0; r < rows; ++r) {
      double power = 1;
      for (uint32_t c = 0; c < cols; ++c) {
        // The matrix and vector types count from 1, hence the + 1 on each index.
        design(r + 1, c + 1) = power;
        power *= x[r];
      }
      values[r + 1] = y[r];
    }
    const dng_vector_nr solution = SolveLeastSquaresNR(design, values);
    std::array<double, 4> coefficients{};
    for (uint32_t c = 0; c < cols; ++c) coefficients[c] = solution[c + 1];
    return coefficients;
  } catch (const dng_exception& error) {
    // A transient error, as the host defines it, says nothing about the points and must reach the
    // caller; any other solver error only costs this one candidate.
    if (host.IsTransientError(error.ErrorCode())) throw;
    return std::nullopt;
  }
}

/// A sensor read out through two channels, whose row gives the column where they meet.
bool IsStitchedModel(uint32_t modelCode) {
  // A model that the table doesn't know counts as not stitched.
  const zv_hasselblad_sensor* sensor = FindHasselbladSensor(modelCode);
  return sensor && sensor->fSeamColumn != 0;
}

}  // namespace

void dng_opcode_HasselbladSignedSpecialRange::ProcessArea(dng_negative&, uint32_t, dng_pixel_buffer& src,
                                                          dng_pixel_buffer& dst, const dng_rect& dstArea,
                                                          const dng_rect&) {
  for (uint32_t plane = 0; plane < dst.Planes(); ++plane) {
    for (int32_t row = dstArea.t; row < dstArea.b; ++row) {
      const uint16_t* in = src.ConstPixel<uint16_t>(row, dstArea.l, plane);
      uint16_t* out = dst.Pixel<uint16_t>(row, dstArea.l, plane);
      for (int32_t col = 0; col < int32_t(dstArea.W()); ++col) {
        const uint16_t v = in[col];
        // For example, 0x1234 stays, 0x9000 becomes 65535 and 0xFFF0 becomes 0, so codes below
        // black do not pass for very bright samples in later steps.
        out[col] = v < kFirstClipped ? v : v < kFirstBelowBlack ? uint16_t{0xFFFF} : uint16_t{0};
      }
    }
  }
}

dng_opcode_HasselbladDiffusion::dng_opcode_HasselbladDiffusion(std::vector<RowRecord> rows)
    : dng_filter_opcode(kOpcodePrivate, kDNGVersion1_4), fRows(std::move(rows)) {
  // ProcessArea clamps the row to [0, size - 1], a range that does not exist for an empty table.
  Require(!fRows.empty(), "A diffusion correction without rows");
}

// Each result needs the samples directly above, below, left and right of it, hence one more pixel
// on every side.
dng_rect dng_opcode_HasselbladDiffusion::SrcArea(const dng_rect& dstArea, const dng_rect&) { return dstArea.Padded(1); }

void dng_opcode_HasselbladDiffusion::ProcessArea(dng_negative&, uint32_t, dng_pixel_buffer& src, dng_pixel_buffer& dst,
                                                 const dng_rect& dstArea, const dng_rect&) {
  const int32_t last = int32_t(fRows.size()) - 1;
  for (uint32_t plane = 0; plane < dst.Planes(); ++plane) {
    for (int32_t y = dstArea.t; y < dstArea.b; ++y) {
      // Rows outside the table take the record of its nearest end.
      const RowRecord& record = fRows[size_t(std::clamp(y, 0, last))];
      // From one column left of the area, which the source holds.
      const float* above = src.ConstPixel<float>(y - 1, dstArea.l - 1, plane);
      const float* here = src.ConstPixel<float>(y, dstArea.l - 1, plane);
      const float* below = src.ConstPixel<float>(y + 1, dstArea.l - 1, plane);
      float* out = dst.Pixel<float>(y, dstArea.l, plane);
      for (int32_t i = 0; i < int32_t(dstArea.W()); ++i) {
        const int32_t x = dstArea.l + i;
        // A record holds ten values for even columns, then ten for odd ones: the strength for
        // brighter vertical neighbours, the weights of above, left, centre, right and below, and
        // the slopes of above, left, right and below. Parity and slope go by the image column, not
        // the place in the buffer, so the result does not depend on how the image is cut into
        // areas.
        const float* q = record.data() + ((x & 1) == 0 ? 0 : 10);
        const auto fx = float(x);
        const float c = here[i + 1];
        const float a = above[i + 1];
        const float d = below[i + 1];
        // A weight is its constant plus slope times column. The neighbours above and below count
        // for more where they are brighter than the centre: with a strength of 0.5, a = 0.5 and c
        // = 0.3, the factor is 1 + 0.5 * 0.2 = 1.1. The source pointers start one column to the
        // left, so index i is the left neighbour, i + 1 the centre and i + 2 the right one.
        const float value = (fx * q[6] + q[1]) * a * (1 + q[0] * std::max(a - c, 0.0f)) + (fx * q[7] + q[2]) * here[i] +
                            q[3] * c + (fx * q[8] + q[4]) * here[i + 2] +
                            (fx * q[9] + q[5]) * d * (1 + q[0] * std::max(d - c, 0.0f));
        out[i] = std::clamp(value, 0.0f, 1.0f);
      }
    }
  }
}

// Moves a level by half the polynomial, in the direction of `sign`, so that the two sides meet
// halfway.
double SeamCurveLevel(double m, const std::array<double, 3>& c, double sign) {
  if (m >= kCurveEnd) return m;
  const double offset = (c[2] * m * m + c[1] * m + c[0]) / 2;
  // The weight grows from 0 at level 0 to 1 at 2048 and fades the correction out, so the curve
  // joins the untouched levels without a jump. With c = {8, 0, 0}, sign -1 and m = 1024, the
  // offset is 4 and the weight 0.25, which gives 1020 * 0.75 + 256 = 1021.
  const double weight = m * m * std::ldexp(1.0, -22);
  return (m + sign * offset) * (1 - weight) + weight * m;
}

// `c` gives left minus right as a function of level, so the left table lowers by half of it and
// the right one raises by half.
void AppendSeamCurve(dng_opcode_list& list, const std::array<double, 3>& c, const dng_rect& left,
                     const dng_rect& right) {
  std::vector<uint16_t> leftTable(kCurveLevels);
  std::vector<uint16_t> rightTable(kCurveLevels);
  // Clamping comes before the cast, since a dark level less its offset can be negative and would
  // not convert to a valid 16-bit value.
  const auto level = [](double value) { return static_cast<uint16_t>(std::clamp(std::round(value), 0.0, 65535.0)); };
  for (uint32_t m = 0; m < kCurveLevels; ++m) {
    leftTable[m] = level(SeamCurveLevel(m, c, -1));
    rightTable[m] = level(SeamCurveLevel(m, c, 1));
  }
  list.Append(std::make_unique<dng_opcode_MapTable>(PitchedArea(left, 1), leftTable));
  list.Append(std::make_unique<dng_opcode_MapTable>(PitchedArea(right, 1), rightTable));
}

// `c` gives left minus right as a function of the row. `firstY` is the number that the polynomial
// uses for the first row of the areas: 0 when it was fitted in rows of the strip, the image row
// when it was given in those. Both lists have one entry for each row of `left`, so `right` must be
// as high.
void AppendSeamRows(dng_opcode_list& list, const std::array<double, 3>& c, int32_t firstY, const dng_rect& left,
                    const dng_rect& right) {
  std::vector<float> lower;
  std::vector<float> upper;
  for (int32_t i = 0; i < int32_t(left.H()); ++i) {
    const double y = double(firstY) + i;
    const double v = c[0] + c[1] * y + c[2] * y * y;
    lower.push_back(static_cast<float>(-v / 2));
    upper.push_back(static_cast<float>(v / 2));
  }
  list.Append(std::make_unique<dng_opcode_DeltaPerRow>(PitchedArea(left, 1), std::move(lower)));
  list.Append(std::make_unique<dng_opcode_DeltaPerRow>(PitchedArea(right, 1), std::move(upper)));
}

// The threshold is the largest step still taken for a fault of the sensor rather than picture
// content: 64 levels for a sigma of 20, 100 for one of 50.
dng_opcode_HasselbladStitch::dng_opcode_HasselbladStitch(const dng_rect& left, const dng_rect& right, double sigma,
                                                         double black, uint32_t modelCode)
    : dng_opcode(kOpcodePrivate, kDNGVersion1_4),
      fLeft(left),
      fRight(right),
      fSigma(sigma),
      fBlack(black),
      fModelCode(modelCode),
      fThreshold(std::max(64.0, 2 * sigma)) {}

// Numbers the colours of the 2 x 2 cell by image position, not strip position: a strip starting at
// row 3 and column 5 has colour 2 * 1 + 1 = 3 at its first sample. ApplyCorrection indexes the
// offsets in the same order.
uint32_t dng_opcode_HasselbladStitch::ColourIndex(const dng_pixel_buffer& strip, uint32_t row, uint32_t parity) const {
  const auto rowParity = uint32_t(strip.Area().t + int32_t(row)) & 1;
  const auto colParity = uint32_t(strip.Area().l + int32_t(parity)) & 1;
  return 2 * rowParity + colParity;
}

// Fills both vectors with two entries for each row, at 2 * row + column parity, an order that the
// callers rely on to recover row and colour. Returns false when too few entries are usable;
// `level` is the brightest mean to accept, counted above black.
bool dng_opcode_HasselbladStitch::MeasureSeamStrip(const dng_pixel_buffer& strip, std::vector<RawEntry>& raw,
                                                   std::vector<SmoothEntry>& smooth, double level) const {
  const auto rows = uint32_t(strip.Area().H());
  raw.assign(size_t{rows} * 2, {});
  smooth.assign(size_t{rows} * 2, {});
  uint32_t usableRaw = 0;
  for (uint32_t y = 0; y < rows; ++y) {
    const uint16_t* row = strip.ConstPixel<uint16_t>(strip.Area().t + int32_t(y), strip.Area().l);
    for (uint32_t k = 0; k < 2; ++k) {
      const TrimmedWindow left = Trimmed(row, int32_t(k));
      // This window straddles the seam, with four samples from each half.
      const TrimmedWindow middle = Trimmed(row, int32_t(k) + kStripHalf / 2);
      const TrimmedWindow right = Trimmed(row, int32_t(k) + kStripHalf);
      // The allowed deviation is a tenth of the average level, but at least 100: means of 1500 on
      // both sides allow 150.
      const double spread = std::max(100.0, 0.05 * (left.fMean + right.fMean));
      // A plain step puts the middle mean between the sides. With 500 and 540 a middle of 520
      // passes, while 560 points to a detail of the picture at the seam and is refused.
      const bool between = !(middle.fMean > left.fMean && middle.fMean > right.fMean) &&
                           !(middle.fMean < left.fMean && middle.fMean < right.fMean);
      RawEntry& entry = raw[2 * y + k];
      entry = {.fUsable = std::abs(left.fMean - right.fMean) <= fThreshold && between && left.fDeviation <= spread &&
                          right.fDeviation <= spread && left.fMean <= level + fBlack && right.fMean <= level + fBlack,
               .fLeft = left.fMean,
               .fMiddle = middle.fMean,
               .fRight = right.fMean};
      usableRaw += entry.fUsable ? 1 : 0;
    }
  }
  if (usableRaw < kMinUsableRaw) return false;

  // A side's mean may differ from its median by no more than the noise, and never by more than 50;
  // a larger gap shows that outliers pull the mean.
  const double sideLimit = std::min(fSigma, 50.0);
  uint32_t usableSmooth = 0;
  std::vector<double> lefts;
  std::vector<double> middles;
  std::vector<double> rights;
  for (uint32_t y = 0; y < rows; ++y) {
    for (uint32_t k = 0; k < 2; ++k) {
      lefts.clear();
      middles.clear();
      rights.clear();
      for (int32_t i = -kSmoothReach; i <= kSmoothReach; ++i) {
        // Stepping by two rows stays on the same colour. Near the ends the window is cut rather
        // than mirrored, so row 0 averages at most 16 entries instead of 31.
        const int64_t other = int64_t(y) + 2 * i;
        if (other < 0 || other >= rows) continue;
        const RawEntry& entry = raw[size_t(2 * other) + k];
        if (!entry.fUsable) continue;
        lefts.push_back(entry.fLeft);
        middles.push_back(entry.fMiddle);
        rights.push_back(entry.fRight);
      }
      // The entry keeps its default from assign; Mean and Median need at least one value.
      if (lefts.empty()) continue;
      const double meanL = Mean(lefts);
      const double meanM = Mean(middles);
      const double meanR = Mean(rights);
      SmoothEntry& entry = smooth[2 * y + k];
      entry = {.fUsable = std::abs(meanL - Median(lefts)) <= sideLimit &&
                          std::abs(meanR - Median(rights)) <= sideLimit && std::abs(meanM - Median(middles)) <= 100,
               .fLeft = meanL,
               .fRight = meanR};
      usableSmooth += entry.fUsable ? 1 : 0;
    }
  }
  return usableSmooth >= kMinUsableSmooth;
}

// The comparison is strict, so on a tie the earlier candidate stays: a lower degree before a
// higher one, and the fits in the order in which Apply calls them.
void dng_opcode_HasselbladStitch::Keep(const Correction& candidate) {
  if (candidate.fScore > fBest.fScore) fBest = candidate;
}

// Proposes left minus right as a polynomial of the left level, of degree 0, 1 and 2, each scored
// on its own.
void dng_opcode_HasselbladStitch::FitSeamLevelCurve(dng_host& host, const dng_pixel_buffer& strip) {
  std::vector<RawEntry> raw;
  std::vector<SmoothEntry> smooth;
  if (!MeasureSeamStrip(strip, raw, smooth, 2048)) return;
  std::vector<double> x;
  std::vector<double> e;
  for (const SmoothEntry& entry : smooth) {
    if (!entry.fUsable) continue;
    x.push_back(entry.fLeft);
    e.push_back(entry.fLeft - entry.fRight);
  }
  for (int32_t degree = 0; degree <= 2; ++degree) {
    const auto c = FitPolynomial(host, x, e, degree);
    if (!c) continue;
    const auto at = [&](double level) { return Polynomial(*c, degree, level); };
    // A step of less than two levels near black is not worth correcting.
    if (std::abs(at(32)) < 2) continue;
    // The curve is checked at the start, middle and end of the range that it changes, so that a
    // fit on few levels cannot run off where it had no points.
    if (std::abs(at(0)) > fThreshold || std::abs(at(1024)) > fThreshold || std::abs(at(2048)) > fThreshold) continue;
    const auto& k = *c;
    // Only a step that shrinks towards zero as the level rises is accepted as a line: 10 - 0.005x
    // passes, 10 + 0.005x does not. The parabola below is refused when all its terms pull the same
    // way.
    if (degree == 1 && ((k[0] >= 0 && k[1] >= 0) || (k[0] <= 0 && k[1] <= 0))) continue;
    if (degree == 2 && ((k[0] > 0 && k[1] > 0 && k[2] > 0) || (k[0] < 0 && k[1] < 0 && k[2] < 0))) continue;
    Correction candidate{.fKind = Kind::kLevelCurve, .fDegree = degree, .fCoefficients = {k[0], k[1], k[2], 0}};
    candidate.fScore = ScoreSeamCorrection(candidate, strip, raw);
    Keep(candidate);
  }
}

// Proposes left minus right as a line or parabola of the row, counted from the top of the strip.
void dng_opcode_HasselbladStitch::FitSeamRowRamp(dng_host& host, const dng_pixel_buffer& strip) {
  std::vector<RawEntry> raw;
  std::vector<SmoothEntry> smooth;
  if (!MeasureSeamStrip(strip, raw, smooth, IsStitchedModel(fModelCode) ? 512 : 805)) return;
  const auto n = uint32_t(strip.Area().H());
  uint32_t top = 0;
  uint32_t middle = 0;
  uint32_t bottom = 0;
  std::vector<double> x;
  std::vector<double> e;
  for (uint32_t index = 0; index < smooth.size(); ++index) {
    const SmoothEntry& entry = smooth[index];
    if (!entry.fUsable) continue;
    // The bounds are in entries, two to a row. For 400 rows the top is up to entry 200, the middle
    // 300 to 500 and the bottom from 600 on. Needing points in all three keeps the fit from
    // extrapolating over a part that was not measured.
    top += index <= 2 * (n / 4) ? 1 : 0;
    middle += index >= 2 * (3 * n / 8) && index <= 2 * (5 * n / 8) ? 1 : 0;
    bottom += index >= 2 * (3 * n / 4) ? 1 : 0;
    x.push_back(index / 2);
    e.push_back(entry.fLeft - entry.fRight);
  }
  if (top < kMinRampEntries || middle < kMinRampEntries || bottom < kMinRampEntries) return;
  const double mid = (double(n) - 1) / 2;
  const double last = double(n) - 1;
  for (int32_t degree = 1; degree <= 2; ++degree) {
    const auto c = FitPolynomial(host, x, e, degree);
    if (!c) continue;
    const double p0 = Polynomial(*c, degree, 0);
    const double pm = Polynomial(*c, degree, mid);
    const double pl = Polynomial(*c, degree, last);
    const double u = std::abs(p0);
    const double g = std::abs(pm);
    const double f = std::abs(pl);
    if (u < 2 && g < 2 && f < 2) continue;
    // A line that changes by less than two levels from end to end is no ramp, but a constant,
    // which FitSeamLevelCurve tries as degree 0.
    if (degree == 1 && std::abs(p0 - pl) < 2) continue;
    // A parabola is dropped when it is nearly flat, or when its step is larger in the middle than
    // at both ends, such as 3, 10 and 4.
    if (degree == 2 &&
        ((std::abs(p0 - pl) < 2 && std::abs(p0 - pm) < 1 && std::abs(pl - pm) < 1) || (u < g && g > f))) {
      continue;
    }
    if (u > fThreshold || g > fThreshold || f > fThreshold) continue;
    Correction candidate{.fKind = Kind::kRowRamp, .fDegree = degree, .fCoefficients = {(*c)[0], (*c)[1], (*c)[2], 0}};
    candidate.fScore = ScoreSeamCorrection(candidate, strip, raw);
    Keep(candidate);
  }
}

// Proposes one constant for each colour of the cell, the mean of left minus right over its usable
// smoothed entries.
void dng_opcode_HasselbladStitch::FitSeamOffsets(dng_host&, const dng_pixel_buffer& strip) {
  std::vector<RawEntry> raw;
  std::vector<SmoothEntry> smooth;
  if (!MeasureSeamStrip(strip, raw, smooth, IsStitchedModel(fModelCode) ? 256 : 805)) return;
  std::array<double, 4> sums{};
  std::array<uint32_t, 4> counts{};
  for (uint32_t index = 0; index < smooth.size(); ++index) {
    const SmoothEntry& entry = smooth[index];
    if (!entry.fUsable) continue;
    const uint32_t colour = ColourIndex(strip, index / 2, index % 2);
    sums[colour] += entry.fLeft - entry.fRight;
    ++counts[colour];
  }
  // Also keeps the division below from meeting a count of 0.
  if (std::ranges::any_of(counts, [](uint32_t count) { return count < kMinOffsetEntries; })) return;
  std::array<double, 4> x{};
  for (uint32_t i = 0; i < 4; ++i) x[i] = sums[i] / counts[i];
  if (std::ranges::any_of(x, [&](double v) { return std::abs(v) > fThreshold; })) return;
  if (std::ranges::all_of(x, [](double v) { return std::abs(v) <= 1.4; })) return;
  if ((x[0] + x[1] + x[2] + x[3]) / 4 > 24) return;
  // Offsets that hardly differ between colours are one common step and need no correction by
  // colour.
  if (std::ranges::max(x) - std::ranges::min(x) < 2.1) return;
  // On stitched models, small diagonal sums on the same side of zero are turned away too: {3, -2,
  // 2.5, -2.5} has sums of 0.5 and 0.5 and gives no candidate.
  if (IsStitchedModel(fModelCode) && std::abs(x[0] + x[3]) < 2 && std::abs(x[1] + x[2]) < 2 &&
      (x[1] + x[2] < 0) == (x[0] + x[3] <= 0)) {
    return;
  }
  Correction candidate{.fKind = Kind::kOffsets, .fDegree = 3, .fCoefficients = x};
  candidate.fScore = ScoreSeamCorrection(candidate, strip, raw);
  Keep(candidate);
}

// Tries the correction on the unsmoothed entries and compares the step before and after. The
// result is above 1 when more entries improve than worsen, and -1 when the correction is rejected;
// the arithmetic for each kind has to match what ApplyCorrection does to the image.
double dng_opcode_HasselbladStitch::ScoreSeamCorrection(const Correction& correction, const dng_pixel_buffer& strip,
                                                        const std::vector<RawEntry>& raw) const {
  const auto n = uint32_t(strip.Area().H());
  const std::array<double, 3> c = {correction.fCoefficients[0], correction.fCoefficients[1],
                                   correction.fCoefficients[2]};
  struct Tally {
    uint32_t fEntries = 0;
    uint32_t fWorsened = 0;
    // True when more than half of the entries got worse: 6 of 10 reject, 5 of 10 do not.
    bool Rejects() const { return fEntries > 0 && fEntries < 2 * fWorsened; }
  };
  std::array<Tally, 3> bands{};
  std::array<Tally, 4> colours{};
  uint32_t improved = 0;
  uint32_t worsened = 0;
  for (uint32_t index = 0; index < raw.size(); ++index) {
    const RawEntry& entry = raw[index];
    if (!entry.fUsable) continue;
    const uint32_t y = index / 2;
    const uint32_t colour = ColourIndex(strip, y, index % 2);
    const double d = entry.fLeft;
    const double e = entry.fRight;
    double dc = d;
    double ec = e;
    switch (correction.fKind) {
      case Kind::kOffsets: {
        const double o = correction.fCoefficients[colour] / 2;
        dc = d - o;
        ec = e + o;
        break;
      }
      case Kind::kLevelCurve:
        // Each side is looked up at its own level, as its table will do, although the curve was
        // fitted against the left level alone.
        dc = SeamCurveLevel(d, c, -1);
        ec = SeamCurveLevel(e, c, 1);
        break;
      case Kind::kRowRamp: {
        const double o = Polynomial(c, correction.fDegree, y) / 2;
        dc = d - o;
        ec = e + o;
        break;
      }
      case Kind::kNone: break;
    }
    const double before = std::abs(d - e);
    const double after = std::abs(dc - ec);
    const bool worse = after > before;
    // The strip is split into thirds by row: of 300 rows, row 100 falls in band 1.
    Tally& band = bands[std::min<size_t>(2, 3 * size_t{y} / n)];
    ++band.fEntries;
    ++colours[colour].fEntries;
    band.fWorsened += worse ? 1 : 0;
    colours[colour].fWorsened += worse ? 1 : 0;
    improved += after < before ? 1 : 0;
    worsened += worse ? 1 : 0;
  }
  // One bad band is enough to reject, so a gain in one part of the image cannot pay for damage in
  // another; a single bad colour is tolerated, two are not.
  if (std::ranges::any_of(bands, &Tally::Rejects)) return -1;
  if (std::ranges::count_if(colours, &Tally::Rejects) >= 2) return -1;
  // Adding 1 to both counts avoids a division by zero: 299 improved and 99 worsened give 300 / 100
  // = 3. Entries that stay the same count for neither.
  return (improved + 1.0) / (worsened + 1.0);
}

void dng_opcode_HasselbladStitch::ApplyCorrection(dng_host& host, dng_negative& negative,
                                                  std::unique_ptr<dng_image>& image) const {
  dng_opcode_list list(1);
  const std::array<double, 3> c = {fBest.fCoefficients[0], fBest.fCoefficients[1], fBest.fCoefficients[2]};
  switch (fBest.fKind) {
    case Kind::kOffsets:
      for (int32_t i = 0; i < 2; ++i) {
        for (int32_t j = 0; j < 2; ++j) {
          // Each side takes the offset of the colour that its first row and column hold.
          for (const auto& [area, sign] : {std::pair{fLeft, -1.0}, std::pair{fRight, 1.0}}) {
            const dng_rect part(area.t + i, area.l + j, area.b, area.r);
            // Taken from the image position of each part, because the halves may start on columns
            // of different parity, and the same j is then another colour on each side.
            const double x = fBest.fCoefficients[2 * (uint32_t(part.t) & 1) + (uint32_t(part.l) & 1)];
            if (std::abs(x) < 1 || part.IsEmpty()) continue;
            // A constant plus the unchanged sample. With 510 on the left, 500 on the right and x =
            // 10, both sides come to 505.
            const std::array<double, 2> coefficients = {sign * x / 2, 1};
            list.Append(std::make_unique<dng_opcode_MapPolynomial>(PitchedArea(part, 2), coefficients));
          }
        }
      }
      break;
    case Kind::kLevelCurve: AppendSeamCurve(list, c, fLeft, fRight); break;
    // Row 0 is the first row of the strip, which is also the top of fLeft, as in the fit.
    case Kind::kRowRamp: AppendSeamRows(list, c, 0, fLeft, fRight); break;
    case Kind::kNone: break;
  }
  // With no accepted correction the list is empty and the image stays as it was.
  if (!list.IsEmpty()) host.ApplyOpcodeList(list, negative, image);
}

void dng_opcode_HasselbladStitch::Apply(dng_host& host, dng_negative& negative, std::unique_ptr<dng_image>& image) {
  // Clears the result of an earlier run, which could otherwise outscore the candidates of this
  // image.
  fBest = {};
  const int32_t seam = fLeft.r;
  const dng_rect area(fLeft.t, seam - kStripHalf, fLeft.b, seam + kStripHalf);
  // A strip that the image does not hold whole cannot be measured.
  if (area.IsEmpty() || !image->Bounds().Contains(area)) return;
  // The strip only points into this block, so the block has to live until the fits are done.
  auto block = host.Allocate(size_t(area.H()) * kStripWidth * sizeof(uint16_t));
  dng_pixel_buffer strip(area, 0, 1, PixelType::kUint16, PlanarConfiguration::kInterleaved, block->Buffer());
  image->Get(strip);

  // All three fits read the same uncorrected strip, and just the best candidate of them all is
  // applied; corrections are not stacked.
  FitSeamLevelCurve(host, strip);
  FitSeamRowRamp(host, strip);
  FitSeamOffsets(host, strip);
  ApplyCorrection(host, negative, image);
}

// A pitch of 2 takes every second row and column from the top left of `rect`, which is one colour
// of the mosaic; a rectangle from row 1 and column 0 covers rows 1, 3, 5 and columns 0, 2, 4. A
// pitch of 1 takes every sample.
dng_area_spec PitchedArea(const dng_rect& rect, uint32_t pitch) {
  return {.fArea = rect, .fRowPitch = pitch, .fColPitch = pitch};
}
