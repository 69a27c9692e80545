#pragma once

#include <cstdint>

#include "jpeg/decode/scan.h"
#include "jpeg/decode/segment_buffer.h"

namespace ZQJPEG::Impl {

class TaskRunner;

/// Takes one scan's entropy-coded data out of the stream and decodes it into blocks, row by row.
class ScanDecoder {
 public:
  /// With a `runner`, up to `taskCount` rows that consist of whole restart intervals are decoded at once.
  ScanDecoder(const Scan& scan, JPEGStreamReader& source, BlockStore& store, TaskRunner* runner, uint32_t taskCount);

  /// Decodes the rows above `endRow` that are still missing.
  void DecodeUntil(uint32_t endRow);
  /// How many rows DecodeUntil is best asked for at once: those that its tasks share.
  uint32_t RowsPerStep() const { return fRowSegments.empty() ? 1 : uint32_t(fRowSegments.size()); }

 private:
  /// The restart intervals of one row, for a task.
  struct RowSegments {
    JPEGSegmentBuffer bytes;
    Buffer<size_t> ends;
  };

  void DecodeRow(uint32_t row);
  void DecodeRowsThreaded(McuRange rows);
  void ExtractRestartSegments(RowSegments& segments);
  void DecodeSegments(const RowSegments& segments, uint32_t row) const;
  /// Reads the restart marker that precedes every interval but the first.
  void OpenInterval();
  void RefillSegment();

  Scan fScan;
  JPEGStreamReader& fSource;
  BlockStore& fStore;
  TaskRunner* fRunner;
  uint32_t fNextRow = 0;
  uint32_t fIntervalsOpened = 0;

  Buffer<RowSegments> fRowSegments;

  // Without tasks, the present interval passes through one small buffer.
  JPEGSegmentBuffer fSegment;
  IntervalState fState;
  bool fSegmentIsComplete = false;
  uint32_t fMcusLeftInInterval = 0;
};

}  // namespace ZQJPEG::Impl
