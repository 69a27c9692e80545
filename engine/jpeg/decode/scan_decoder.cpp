/*
 * Pulls one scan's entropy-coded intervals out of the stream and decodes them into the block
 * store, row after row. Without tasks, a row passes through one small buffer that is refilled
 * whenever DecodeMcus stops short of the columns asked for. With tasks, the calling thread first
 * extracts the intervals of several rows, and the runner then decodes those rows side by side.
 * Both ways number the intervals with the same counter, so rows must be taken in stream order.
 */
#include "jpeg/decode/scan_decoder.h"

#include <algorithm>

#include "jpeg/common/error.h"
#include "jpeg/common/task_runner.h"
#include "jpeg/decode/stream_reader.h"

namespace ZQJPEG::Impl {
namespace {

constexpr size_t kSegmentChunk = 64 * 1024;

}  // namespace

ScanDecoder::ScanDecoder(const Scan& scan, JPEGStreamReader& source, BlockStore& store, TaskRunner* runner,
                         uint32_t taskCount)
    : fScan(scan), fSource(source), fStore(store), fRunner(runner) {
  // A row can be decoded apart from its neighbours only if it starts with a restart. With 100
  // columns, an interval of 25 gives four per row; one of 30 or 200 crosses row ends, so rows are
  // then decoded singly.
  const bool rowsAreWholeIntervals = scan.restartInterval != 0 && scan.mcuColumns % scan.restartInterval == 0;
  if (runner && taskCount > 1 && rowsAreWholeIntervals) fRowSegments.resize(taskCount);
}

void ScanDecoder::DecodeUntil(uint32_t endRow) {
  endRow = std::min(endRow, fScan.mcuRows);
  while (fNextRow < endRow) {
    if (fRowSegments.empty()) {
      DecodeRow(fNextRow++);
    } else {
      const McuRange rows = {fNextRow, std::min(endRow, fNextRow + uint32_t(fRowSegments.size()))};
      DecodeRowsThreaded(rows);
      fNextRow = rows.end;
    }
  }
}

void ScanDecoder::OpenInterval() {
  if (fIntervalsOpened > 0) {
    // The counter is 1 when the second interval opens, so the first marker expected is RST0.
    const uint32_t expected = kMarkerRST0 + (fIntervalsOpened - 1) % kRestartCycle;
    const uint8_t marker = fSource.ReadMarker();
    Require(marker == expected, marker == kMarkerEOI ? eZQJPEGErrorEndOfImage : eZQJPEGErrorBadFormat);
  }
  ++fIntervalsOpened;
}

void ScanDecoder::RefillSegment() {
  // Drops whole bytes that are used up and keeps the offset within a partly read one: bit position
  // 8005 discards 1000 bytes and leaves 5.
  fSegment.Discard(fState.bitPosition / 8);
  fState.bitPosition %= 8;
  fSegmentIsComplete = fSegment.Extract(fSource, kSegmentChunk);
}

void ScanDecoder::DecodeRow(uint32_t row) {
  for (uint32_t column = 0; column < fScan.mcuColumns;) {
    if (fMcusLeftInInterval == 0) {
      OpenInterval();
      fSegment.Discard(fSegment.Size());
      fState = {};
      RefillSegment();
      fMcusLeftInInterval = fScan.restartInterval ? fScan.restartInterval : UINT32_MAX;
    }

    // While more of the interval is to come, an MCU may start only where all of it must be in the buffer.
    const size_t lastStart = 8 * (fSegment.Size() - (fSegmentIsComplete ? 0 : JPEGSegmentBuffer::kSlack));
    // An interval may span several rows, so the run of columns ends at whichever comes first, the
    // row's end or the interval's.
    const McuRange columns = {column, column + std::min(fScan.mcuColumns - column, fMcusLeftInInterval)};
    column = DecodeMcus(fScan, fSegment.Readable(), lastStart, fState, fStore, row, columns);
    fMcusLeftInInterval -= column - columns.first;

    // Reading into the slack is noticed only here, and this must come before a refill, whose
    // Discard needs a count within the size.
    Require(fState.bitPosition <= 8 * fSegment.Size(), eZQJPEGErrorReadFailed);
    if (column < columns.end) RefillSegment();
  }
}

void ScanDecoder::ExtractRestartSegments(RowSegments& segments) {
  segments.bytes.Discard(segments.bytes.Size());
  segments.ends.resize(fScan.mcuColumns / fScan.restartInterval);
  for (size_t& end : segments.ends) {
    OpenInterval();
    segments.bytes.Extract(fSource);
    end = segments.bytes.Size();
  }
}

void ScanDecoder::DecodeSegments(const RowSegments& segments, uint32_t row) const {
  size_t start = 0;
  uint32_t column = 0;
  for (const size_t end : segments.ends) {
    // Intervals lie end to end in the buffer: with ends of 300 and 520 bytes, the second starts at
    // bit 2400 and is limited to bit 4160.
    IntervalState state{.bitPosition = 8 * start};
    const McuRange columns = {column, column + fScan.restartInterval};
    column = DecodeMcus(fScan, segments.bytes.Readable(), 8 * end, state, fStore, row, columns);
    Require(state.bitPosition <= 8 * end, eZQJPEGErrorReadFailed);
    start = end;
  }
}

void ScanDecoder::DecodeRowsThreaded(McuRange rows) {
  const uint32_t count = rows.end - rows.first;
  // Extraction stays on this thread and in row order, because the stream is sequential.
  for (uint32_t i = 0; i < count; ++i) ExtractRestartSegments(fRowSegments[i]);
  fRunner->Run(kLabelHuffmanSegment, count, [&](uint32_t i) { DecodeSegments(fRowSegments[i], rows.first + i); });
}

}  // namespace ZQJPEG::Impl
