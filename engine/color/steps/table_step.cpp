/*
 * Holds the curve of one channel as a table, with a formula beside it for some modes, and changes
 * it in place: inverting, smoothing, limiting its slope or folding it together with later steps.
 * Fill, MapValues and SetFixed write through SetValue, which limits the range and keeps the spare
 * entry at the end equal to the last real one; code that moves entries directly must renew that
 * copy itself. Merging leaves a spent step as an identity, which ICCStepChain::Simplify then
 * drops.
 */
#include "color/steps/table_step.h"

#include <algorithm>
#include <cmath>

#include "color/core/result.h"
#include "color/steps/matrix_steps.h"
#include "foundation/text/numbers.h"

using enum HuxCurveMode;

// TableSize() reads fIntervals, which must therefore stay declared ahead of fTable.
ICCStep1DTable::ICCStep1DTable(uint32_t channel, HuxCurveMode mode, uint32_t intervals, const HuxCurveFormula& formula)
    : fChannel(channel),
      fMode(mode),
      fIntervals(intervals),
      fTable(TableSize()),
      fLastDistinct(intervals),
      fFormula(formula) {
  RequireProfile(channel < kHuxMaxChannels);
  const auto& p = fFormula;
  // Twice the value at 0, which is f if the linear part covers 0 and b^gamma + e otherwise. A
  // negative b counts as 0, since a fractional power of it is not a number.
  fFormula.twiceOrigin = 2 * (p.d > 0 ? p.f : std::pow(std::max(p.b, 0.0f), p.gamma) + p.e);
}

ICCTableStep ICCStep1DTable::CloneFor(uint32_t channel) const {
  auto clone = std::make_unique<ICCStep1DTable>(*this);
  clone->fChannel = channel;
  return clone;
}

void ICCStep1DTable::SetFixed(uint32_t index, int32_t value) {
  constexpr int32_t kSlack = kFixedUnit / 64;
  SetValue(index, static_cast<double>(std::clamp(value, -kSlack, kFixedUnit + kSlack)) / kFixedUnit);
}

double ICCStep1DTable::Evaluate(double x) const {
  const double position = x * fIntervals;
  // The index stops at the last interval while the position goes on. With 2048 intervals, x = 1.5
  // gives position 3072, index 2047 and a fraction of 1025, which continues that interval's line.
  const int32_t index = TableIndex(position, static_cast<int32_t>(fIntervals) - 1);
  return Lerp(GetValue(index), GetValue(index + 1), position - index);
}

void ICCStep1DTable::SetIdentity() {
  Fill([](double x) { return x; });
}

void ICCStep1DTable::FlipValues() {
  MapValues([](double y) { return 1 - y; });
}

void ICCStep1DTable::ReverseEntries() {
  // The spare entry stays out of the reversal and is then copied afresh.
  std::reverse(fTable.begin(), fTable.end() - 1);
  fTable.back() = fTable[fIntervals];
}

void ICCStep1DTable::Invert() {
  switch (fMode) {
    case kFormula: return InvertFormula();
    case kGamma:
    case kSquareRoot: *this = *MakeGammaTableStep(fChannel, 1.0 / fFormula.gamma, {.fOverRange = true}); return;
    case kSampled:
    case kExtended: break;
  }
  // InvertTable needs a rising curve. Reversing turns f(x) into f(1 - x), whose inverse is 1 minus
  // the inverse of f, so the flip at the end yields the one wanted.
  const bool falls = IsDecreasing();
  if (falls) ReverseEntries();
  InvertTable();
  if (fMode == kExtended) InvertExtension();
  if (falls) FlipValues();
}

void ICCStep1DTable::InvertTable() {
  // A copy, because Fill overwrites the table while the old entries are still being read.
  std::vector<float> rising = fTable;
  for (size_t i = 1; i < rising.size(); ++i) rising[i] = std::max(rising[i], rising[i - 1]);

  uint32_t index = 0;
  Fill([&](double y) {
    while (index < fIntervals && y >= rising[index + 1]) ++index;
    // The lower limit avoids a division by zero on flat stretches. With four intervals and entries
    // 0, 0.1, 0.3, 0.6, 1, y = 0.5 stops at index 2 and gives (2 + 0.2 / 0.3) / 4 = 0.667.
    const double rise = std::max<double>(1.0 / kFixedUnit, rising[index + 1] - rising[index]);
    return (index + (y - rising[index]) / rise) / fIntervals;
  });
}

void ICCStep1DTable::InvertExtension() {
  fLastDistinct = fIntervals;
  while (fLastDistinct > 3 && fTable[fLastDistinct - 1] == 1 && fTable[fLastDistinct - 2] == 1) --fLastDistinct;

  const HuxCurveFormula p = fFormula;
  // Solves y = (a x + b)^g + e for x, with 1/a drawn into the power as a^-g. For g = 2, a = 2, b =
  // 0, e = 1 the inverse is (y/4 - 1/4)^0.5, which takes 5 back to 1.
  const float scale = std::pow(p.a, -p.gamma);
  fFormula = {.gamma = 1 / p.gamma, .a = scale, .b = -p.e * scale, .e = -p.b / p.a};
}

void ICCStep1DTable::InvertFormula() {
  const double g = fFormula.gamma, a = fFormula.a, b = fFormula.b, c = fFormula.c;
  const double d = fFormula.d, e = fFormula.e, f = fFormula.f;
  const double scale = std::pow(a, -g);
  // The linear part c x + f turns into y / c - f / c and now ends at c d + f. A level part has no
  // inverse slope and gets 0.
  const double slope = c == 0 ? 0 : 1 / c;
  *this = *MakeSegmentedGammaStep(fChannel, {1 / g, scale, -e * scale, slope, c * d + f, -b / a, -f * slope},
                                  {.fOverRange = true});
}

void ICCStep1DTable::Regularize(bool includeFlatEnds) {
  if (!IsSmall() || (fMode != kSampled && fMode != kExtended)) return;
  if (IsDecreasing()) {
    ReverseEntries();
    Regularize();
    return ReverseEntries();
  }
  if (GetFixed(0) < 0 && GetFixed(kSmall) > kFixedUnit) return;

  int32_t first = 0, last = kSmall;
  if (!includeFlatEnds) {
    while (first < last - 1 && fTable[first] == fTable[first + 1]) ++first;
    while (last > first + 1 && fTable[last] == fTable[last - 1]) --last;
  }

  // An even rise is 512 units per entry, so neighbours may differ by 16 to 16384.
  constexpr int32_t kMaxSlope = 32, kRise = kFixedUnit / kSmall;
  constexpr int32_t kLeastRise = kRise / kMaxSlope, kMostRise = kRise * kMaxSlope;
  const int32_t end = std::clamp(GetFixed(last), 0, kFixedUnit);
  for (int32_t i = first, previous = 0; i <= last; ++i) {
    int32_t value = GetFixed(i);
    if (i > first) value = std::clamp(value, previous + kLeastRise, previous + kMostRise);
    // Keeps the end within reach at the permitted slopes. For an end of 1048576, the entry before
    // it must lie within 1032192..1048560.
    value = std::clamp(value, end - kMostRise * (last - i), end - kLeastRise * (last - i));
    previous = std::clamp(value, 0, kFixedUnit);
    SetFixed(i, previous);
  }
}

void ICCStep1DTable::Smooth(int32_t halfWidth, int32_t passes) {
  if (IsIdentity()) return;
  int32_t low = 0, high = static_cast<int32_t>(fIntervals);
  while (low < high && GetFixed(low) == GetFixed(low + 1)) ++low;
  while (high > low && GetFixed(high) == GetFixed(high - 1)) --high;
  if (high <= low + 1) return;
  // A wider window would mirror indices past the opposite end of the stretch.
  halfWidth = std::min(halfWidth, high - low);

  // Mirroring through the end points keeps them in place.
  const auto at = [&](int32_t i) {
    if (i < low) return 2 * GetFixed(low) - GetFixed(2 * low - i);
    return i > high ? 2 * GetFixed(high) - GetFixed(2 * high - i) : GetFixed(i);
  };
  // Running sums, complete before a pass writes anything, so each average sees only old entries.
  // They need 64 bits, as 2049 entries near 1 << 20 already exceed an int32_t.
  std::vector<int64_t> sums(high - low + 2 * halfWidth + 2);
  for (int32_t pass = 0; pass < passes; ++pass) {
    for (size_t k = 1; k < sums.size(); ++k) sums[k] = sums[k - 1] + at(low - halfWidth + static_cast<int32_t>(k) - 1);
    const int32_t width = 2 * halfWidth + 1;
    for (int32_t k = 0; k <= high - low; ++k) {
      SetFixed(low + k, static_cast<int32_t>((sums[k + width] - sums[k] + halfWidth) / width));
    }
  }
}

double ICCStep1DTable::MedianSlope(int32_t top) const {
  std::array<double, 21> slopes;
  for (int32_t i = 0; i < std::ssize(slopes); ++i) {
    // Below entry 0 both indices become 0, and the slope counts as 0.
    slopes[i] = (GetValue(std::max(top - i, 0)) - GetValue(std::max(top - i - 1, 0))) * fIntervals;
  }
  std::ranges::sort(slopes);
  return slopes[slopes.size() / 2];
}

void ICCStep1DTable::FitExtrapolation(bool trimTail) {
  constexpr int32_t kShortest = 30;
  auto last = static_cast<int32_t>(fIntervals);
  while (trimTail && last > kShortest && fTable[last] == fTable[last - 1]) --last;
  fLastDistinct = last;

  const auto distance = static_cast<int32_t>(fIntervals / 200);
  const double x = static_cast<double>(last) / fIntervals;
  const double slope = MedianSlope(last);
  // A curve that ends level or falling goes on at its last value.
  if (slope <= 0) {
    fFormula = {.a = 0, .e = fTable[last]};
    return;
  }
  const double curvature = (slope - MedianSlope(last - distance)) * fIntervals / distance;
  // For y = (s x)^p + e, the second derivative is (p - 1) / x times the first, which gives p. At
  // the end of y = x^2 slope and curvature are both 2, so p = 2 * 1 / 2 + 1 = 2.
  const auto power = static_cast<float>(curvature * x / slope + 1);
  fFormula = {};
  if (power < 0.1 || power > 10) return;

  // The scale gives the power function the slope at x, and e then makes it meet the table there.
  const double scale = std::pow(slope / power / std::pow(x, power - 1), 1.0 / power);
  fFormula = {.gamma = power,
              .a = static_cast<float>(scale),
              .e = static_cast<float>(GetValue(last) - std::pow(scale * x, power))};
}

std::string ICCStep1DTable::EmitPostScript() const {
  constexpr uint32_t kLastSample = 256, kPerLine = 10;
  std::string text = "{";
  for (uint32_t k = 0; k <= kLastSample; ++k) {
    const double value = Clamp01(GetValue((fIntervals * k + kLastSample / 2) / kLastSample));
    std::string number = FormatFixed(std::floor(value * 1e5 + 0.5001) / 1e5, 5);
    // Shortens 0.50000 to 0.5 and 1.00000 to 1.
    number.erase(number.find_last_not_of('0') + 1);
    if (number.ends_with('.')) number.pop_back();
    text += number;
    if (k < kLastSample) text += k % kPerLine == kPerLine - 1 ? '\n' : ' ';
  }
  // An input from 1 up takes sample 256 and one from 0 down takes sample 0, so the interpolation
  // never reads past the array.
  return text +
         "}\n"
         "dup 3 -1 roll 0 1 3 copy 3 -1 roll exch ge\n"
         "{pop pop pop pop pop 256 get}\n"
         "{pop 3 copy pop le {pop pop pop pop 0 get}\n"
         "{exch dup 4 -1 roll exch sub 3 1 roll sub div 256 mul dup\n"
         "floor dup 3 1 roll sub exch cvi dup 1 add 4 -1 roll exch\n"
         "get 4 -1 roll 3 -1 roll get dup 4 1 roll sub mul add}\n"
         "ifelse} ifelse\n";
}

HuxStepRecord ICCStep1DTable::Record() const {
  return HuxCurveBlock{fMode, fChannel, fIntervals, fTable.data(), fLastDistinct, fFormula};
}

bool ICCStep1DTable::IsIdentity() const {
  const HuxCurveFormula& p = fFormula;
  switch (fMode) {
    case kGamma: return p.gamma == 1;
    case kSquareRoot: return false;
    // With these values both parts of the formula are x, so d does not matter.
    case kFormula: return p.gamma == 1 && p.a == 1 && p.b == 0 && p.c == 1 && p.e == 0 && p.f == 0;
    case kSampled:
    case kExtended: break;
  }
  if (!IsSmall()) return false;
  for (uint32_t i = 0; i <= kSmall; ++i) {
    if (std::abs(GetValue(i) - static_cast<double>(i) / kSmall) > 1e-8) return false;
  }
  return true;
}

bool ICCStep1DTable::MergeWithNext(ICCStepSpan following) {
  if (fMode != kSampled) return false;
  for (size_t i = 0; i < following.size(); ++i) {
    if (auto* matrix = following[i]->As<ICCStep3by4Matrix>()) {
      return MergeWithMatrix(*matrix, i + 1 < following.size() && following[i + 1]->As<ICCStep3by4Matrix>());
    }
    auto* table = following[i]->As<ICCStep1DTable>();
    if (!table || table->fMode != kSampled) return false;
    // Tables of other channels are passed over, since curves on different channels can trade
    // places.
    if (table->fChannel == fChannel) return MergeWithTable(*table);
  }
  return false;
}

/// The result goes into the larger of the two, and the other becomes an identity; so one must be small.
bool ICCStep1DTable::MergeWithTable(ICCStep1DTable& next) {
  if (next.IsSmall()) {
    MapValues([&](double y) { return next.Evaluate(y); });
    next.SetIdentity();
  } else if (IsSmall()) {
    // Fill overwrites next as it goes, so the lambda evaluates a copy.
    next.Fill([this, second = next](double x) { return second.Evaluate(Evaluate(x)); });
    SetIdentity();
  } else {
    return false;
  }
  return true;
}

/// Takes over what the matrix does to this channel, if that involves no other. A matrix that is about to merge with
/// another is left whole.
bool ICCStep1DTable::MergeWithMatrix(ICCStep3by4Matrix& matrix, bool isBeforeMatrix) {
  if (!IsSmall() || matrix.IsOverRange()) return false;
  const auto& fixed = matrix.FixedPoint().fCoefficients;
  const size_t c = fChannel, p = (c + 1) % 3, q = (c + 2) % 3;
  // A curve whose channel does not enter the matrix has no effect on the result. Testing c first
  // keeps the index in range.
  if (c >= 3 || (fixed[0][c] == 0 && fixed[1][c] == 0 && fixed[2][c] == 0)) {
    SetIdentity();
    return true;
  }
  if (isBeforeMatrix || fixed[p][c] != 0 || fixed[q][c] != 0 || fixed[c][p] != 0 || fixed[c][q] != 0) return false;

  HuxMatrix34 rest = matrix.Matrix();
  const double gain = std::exchange(rest[c][c], 1), offset = std::exchange(rest[c][kOffsetColumn], 0);
  // Reporting a merge here would keep Simplify running for ever, as nothing would change.
  if (gain == 1 && offset == 0) return false;
  MapValues([=](double y) { return gain * y + offset; });
  matrix.SetMatrix(rest);
  return true;
}
