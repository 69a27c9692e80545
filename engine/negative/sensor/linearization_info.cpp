/*
 * Reads what turns stored samples into linear light, and gives the black levels back as rationals.
 * Parse copies the plain values, reads the arrays that the IFD only locates, and finally rounds
 * the blacks to one common denominator. PostParse needs stage 1 to be in place. The rational
 * getters use the denominator chosen last, so QuantizeBlackLevels must run again after a black
 * level changes.
 */
#include "negative/sensor/linearization_info.h"

#include <algorithm>
#include <cmath>
#include <span>

#include "foundation/image/image.h"
#include "foundation/streams/stream.h"
#include "negative/negative.h"
#include "negative/tiff/info.h"

namespace {

/// Room for the values of a tag, with the stream at the first of them.
template <class T>
std::vector<T> RoomFor(dng_stream& stream, const TagLocation& tag) {
  if (!tag.IsPresent()) return {};
  stream.SetReadPosition(tag.fOffset);
  // Checked before the allocation, so that a damaged count cannot ask for more memory than the
  // stream could fill. A type of unknown size counts as one byte.
  stream.RequireBytesLeft(tag.fCount, std::max(TagTypeSize(tag.fType), 1U));
  return std::vector<T>(tag.fCount);
}

std::vector<double> ReadDeltas(dng_stream& stream, const TagLocation& tag) {
  std::vector<double> deltas = RoomFor<double>(stream, tag);
  for (double& delta : deltas) delta = stream.TagValue_real64(tag.fType);
  return deltas;
}

/// The largest of the deltas that fall on one phase of the pattern; 0 when none does.
double MaxDelta(std::span<const double> deltas, uint32_t phase, uint32_t period) {
  // Starting from a real delta lets a negative maximum survive: -3, -5, -1 with a period of 2 give
  // -1 for phase 0 and -5 for phase 1.
  double largest = phase < deltas.size() ? deltas[phase] : 0;
  for (size_t i = phase; i < deltas.size(); i += period) largest = std::max(largest, deltas[i]);
  return largest;
}

dng_srational DeltaAsRational(const std::vector<double>& deltas, uint32_t index, int32_t denominator) {
  return deltas.empty() ? dng_srational(0, 1) : dng_srational::FromReal64(deltas.at(index), denominator);
}

}  // namespace

void dng_linearization_info::Parse(dng_host&, dng_stream& stream, const dng_info& info) {
  const dng_ifd& ifd = info.MainIFD();
  fActiveArea = ifd.fActiveArea;
  fMaskedAreas = ifd.fMaskedAreas;

  // The arrays share one stream position, so each must be filled before the next is located.
  fLinearizationTable = RoomFor<uint16_t>(stream, ifd.fLinearizationTable);
  stream.GetValues(std::span(fLinearizationTable));

  fBlackLevelRepeatRows = ifd.fBlackLevelRepeatRows;
  fBlackLevelRepeatCols = ifd.fBlackLevelRepeatCols;
  // The repeat counts later limit loops and spans over the fixed-size pattern, so they are checked
  // before any use.
  RequireFormat(fBlackLevelRepeatRows <= kMaxBlackPattern && fBlackLevelRepeatCols <= kMaxBlackPattern);
  fBlackLevel = ifd.fBlackLevel;
  fBlackDeltaH = ReadDeltas(stream, ifd.fBlackLevelDeltaH);
  fBlackDeltaV = ReadDeltas(stream, ifd.fBlackLevelDeltaV);
  fWhiteLevel = ifd.fWhiteLevel;
  QuantizeBlackLevels();
}

void dng_linearization_info::PostParse(dng_host&, dng_negative& negative) {
  if (fActiveArea.IsEmpty()) fActiveArea = negative.Stage1Image()->Bounds();
}

double dng_linearization_info::MaxBlackLevel(uint32_t plane) const {
  const uint32_t rows = fBlackLevelRepeatRows;
  const uint32_t cols = fBlackLevelRepeatCols;
  // With a count of 0 the loops below would not run, and the deltas would be ignored without
  // notice.
  Require(cols != 0 || fBlackDeltaH.empty(), "Black levels that vary by column repeat over no columns");
  Require(rows != 0 || fBlackDeltaV.empty(), "Black levels that vary by row repeat over no rows");

  double largest = 0;
  for (uint32_t row = 0; row < rows; ++row) {
    const double rowDelta = MaxDelta(fBlackDeltaV, row, rows);
    for (uint32_t col = 0; col < cols; ++col) {
      // The two maxima may be added because every row of a phase crosses every column of it. A
      // level of 64 with deltas of 2 and -1 gives 65.
      const double black = fBlackLevel[row][col].at(plane) + MaxDelta(fBlackDeltaH, col, cols) + rowDelta;
      // The first cell replaces the initial 0, so a plane whose blacks are all negative gets a
      // negative result.
      largest = row + col == 0 ? black : std::max(largest, black);
    }
  }
  return largest;
}

void dng_linearization_info::QuantizeBlackLevels() {
  const auto forEachLevel = [this](auto visit) {
    for (auto& row : std::span(fBlackLevel).first(fBlackLevelRepeatRows)) {
      for (auto& planes : std::span(row).first(fBlackLevelRepeatCols)) std::ranges::for_each(planes, visit);
    }
  };
  const auto forEachDelta = [this](auto visit) {
    std::ranges::for_each(fBlackDeltaH, visit);
    std::ranges::for_each(fBlackDeltaV, visit);
  };

  double largest = 0;
  const auto measure = [&](double value) { largest = std::max(largest, std::abs(value)); };
  forEachLevel(measure);
  forEachDelta(measure);

  // Keeps numerators within a signed 32-bit integer. A largest value of 10,000,000 is too much for
  // a denominator of 256, but fits with 128.
  constexpr double kNumeratorLimit = 30000.0 * 65536;
  fBlackDenominator = 256;
  while (fBlackDenominator > 1 && largest * fBlackDenominator >= kNumeratorLimit) fBlackDenominator /= 2;

  // Going to a rational and back leaves a multiple of the denominator's fraction: 10.3 becomes
  // 2637/256, or 10.30078125.
  forEachLevel([this](double& level) { level = dng_urational::FromReal64(level, fBlackDenominator).As_real64(); });
  forEachDelta([this](double& delta) { delta = dng_srational::FromReal64(delta, fBlackDenominator).As_real64(); });
}

dng_urational dng_linearization_info::BlackLevelAsRational(uint32_t row, uint32_t col, uint32_t plane) const {
  return dng_urational::FromReal64(fBlackLevel.at(row).at(col).at(plane), fBlackDenominator);
}

dng_srational dng_linearization_info::ColumnBlackAsRational(uint32_t col) const {
  return DeltaAsRational(fBlackDeltaH, col, fBlackDenominator);
}

dng_srational dng_linearization_info::RowBlackAsRational(uint32_t row) const {
  return DeltaAsRational(fBlackDeltaV, row, fBlackDenominator);
}
