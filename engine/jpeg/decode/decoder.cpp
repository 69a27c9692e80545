#include "jpeg/decode/decoder.h"

#include <algorithm>
#include <atomic>
#include <thread>

#include "jpeg/common/error.h"

namespace ZQJPEG::Impl {

JPEGDecoder::JPEGDecoder(const ZQJPEGReader& reader, const ZQJPEGDecodeOptions& options)
    : fCallerReader(reader),
      fOptions(options),
      fControl{.threadCount = GetProcessorCount(), .useVector = 1},
      fSource(options.cachedReading ? std::make_unique<JPEGStreamReaderCache>(reader)
                                    : std::make_unique<JPEGStreamReader>(reader)),
      fParser(*fSource) {}

JPEGDecoder::~JPEGDecoder() {
  if (fCallerReader.done) fCallerReader.done(fCallerReader.context);
}

void JPEGDecoder::Guarded(auto&& step) {
  if (fError == eZQJPEGErrorNone) fError = ResultOf(step);
  Require(fError == eZQJPEGErrorNone, fError);
}

void JPEGDecoder::SetLocalControl(const ZQJPEGDecoderLocalControl& control) {
  Require(control.reserved != 1, eZQJPEGErrorInvalidArgument);
  fControl = control;
}

void JPEGDecoder::EnsureHeader() {
  if (fFirstScan) return;
  Guarded([&] {
    fFirstScan = fParser.ReadNextScan();
    Require(fFirstScan.has_value(), eZQJPEGErrorEndOfImage);
  });
}

ZQJPEGHeader JPEGDecoder::ReadHeader() {
  EnsureHeader();
  const Frame& frame = fParser.GetFrame();
  const uint32_t reduction = kBlockSide / BlockSide();
  return {uint16_t(CeilDivide(frame.width, reduction)), uint16_t(CeilDivide(frame.height, reduction)),
          uint8_t(frame.componentCount), OutputConversion::DefaultColorSpace(frame.componentCount)};
}

const Buffer<MetaDataSegment>& JPEGDecoder::MetaData() {
  EnsureHeader();
  return fParser.MetaData();
}

void JPEGDecoder::SetOutColorSpace(int32_t colorSpace) {
  EnsureHeader();
  const OutputConversion conversion(fParser.GetFrame().componentCount, fParser.GetColorTransform(), colorSpace,
                                    fControl.useVector);
  fOutColorSpace = colorSpace;
  if (fPlan) fPlan->conversion = conversion;
}

ScanDecoder JPEGDecoder::MakeScanDecoder(const Scan& scan) {
  return {scan, *fSource, *fStore, fOptions.threadedHuffman ? &*fHuffmanTasks : nullptr, fTaskCount};
}

void JPEGDecoder::StartScans() {
  const Frame& frame = fParser.GetFrame();
  if (!fParser.IsProgressive() && fFirstScan->memberCount == frame.componentCount) {
    // One band being rendered, with a row of context on either side, and the next band being decoded; or, for
    // DecodeRowsInParallel, room enough for the reading to run on while the rows that give the picture's tiles their
    // memory hold up the workers.
    fStoreRows = 4 * fTaskCount + 2;
    fStore.emplace(frame, fStoreRows);
    fSingleScan.emplace(MakeScanDecoder(*fFirstScan));
    return;
  }
  fStoreRows = frame.mcuRows;
  fStore.emplace(frame, fStoreRows);
  for (std::optional<Scan> scan = fFirstScan; scan; scan = fParser.ReadNextScan()) {
    MakeScanDecoder(*scan).DecodeUntil(scan->mcuRows);
  }
}

void JPEGDecoder::PrepareDecoding() {
  EnsureHeader();
  if (fPlan) return;
  fHuffmanTasks.emplace(fControl.scheduler);
  fTransformTasks.emplace(fControl.scheduler);

  const Frame& frame = fParser.GetFrame();
  // With threads, twice as many rows as threads: the thread that reads the codes of the next band joins the band late,
  // and a row that takes longer than the others, such as one that gives a tile of the picture its memory, would hold
  // up a band of as many rows as threads.
  const uint32_t threads = fControl.threadCount;
  fTaskCount = std::min(TaskCountFor(threads > 1 ? 2 * threads : threads), frame.mcuRows);
  Guarded([&] {
    StartScans();
    std::array<DecoderQuantTable, kMaxComponents> tables;
    for (uint32_t c = 0; c < frame.componentCount; ++c) {
      Require(fParser.QuantValuesOf(c).has_value(), eZQJPEGErrorEndOfImage);
      tables[c] = DecoderQuantTable(*fParser.QuantValuesOf(c));
    }
    fPlan = {frame, tables, SelectInverseTransform(fControl.useVector, fControl.useFastTransform),
             OutputConversion(frame.componentCount, fParser.GetColorTransform(), fOutColorSpace, fControl.useVector),
             BlockSide()};
    fRenderers.reserve(fTaskCount);
    for (uint32_t task = 0; task < fTaskCount; ++task) fRenderers.emplace_back(*fPlan);
  });
}

ZQJPEGRect JPEGDecoder::NextBand() {
  PrepareDecoding();
  const ZQJPEGHeader output = ReadHeader();
  const uint32_t top = std::min<uint32_t>(fNextMcuRow * fPlan->McuHeight(), output.height);
  return {uint16_t(top), 0, uint16_t(std::min(fTaskCount * fPlan->McuHeight(), output.height - top)), output.width};
}

void JPEGDecoder::DecodeNextBand(const ZQJPEGImageContent& target) {
  Require(NextBand().height > 0 && HasPlanes(target, fPlan->conversion.ChannelCount()), eZQJPEGErrorInvalidArgument);
  const uint32_t mcuRows = fPlan->frame.mcuRows;
  const McuRange band = {fNextMcuRow, std::min(fNextMcuRow + fTaskCount, mcuRows)};

  const auto decodeWithContext = [&](uint32_t endRow) {
    if (fSingleScan) fSingleScan->DecodeUntil(endRow + 1);
  };
  const auto renderRow = [&](uint32_t task) {
    fRenderers[task].Render(*fStore, band.first + task, {0, mcuRows}, Advanced(target, task * fPlan->McuHeight()));
  };
  Guarded([&] {
    decodeWithContext(band.end);
    fTransformTasks->Run(kLabelInverseTransform, band.end - band.first, renderRow,
                         [&] { decodeWithContext(band.end + fTaskCount); });
  });
  fNextMcuRow = band.end;
}

uint32_t JPEGDecoder::RowWorkerLimit() {
  PrepareDecoding();
  return uint32_t(fRenderers.size());
}

uint32_t JPEGDecoder::McuRowLines() {
  PrepareDecoding();
  return fPlan->McuHeight();
}

void JPEGDecoder::DecodeRowsInParallel(
    uint32_t workers, const std::function<ZQJPEGImageContent(uint32_t worker)>& rowTarget,
    const std::function<void(uint32_t worker, uint32_t top, uint32_t height)>& rowDone,
    const std::function<void()>& checkpoint) {
  const uint32_t helpers = std::clamp(workers, 1u, RowWorkerLimit()) - 1;
  const uint32_t mcuRows = fPlan->frame.mcuRows;
  const uint32_t first = fNextMcuRow;
  // Everything that the tasks and the calling thread share. `decoded` and `finished` change whenever there is news
  // for those that wait on them; `decoded` becomes kReleased when the calling thread stops reading.
  constexpr uint32_t kReleased = UINT32_MAX;
  std::atomic<uint32_t> decoded = fSingleScan ? first : mcuRows;
  std::atomic<uint32_t> next = first;
  std::atomic<uint32_t> finished = 0;
  std::atomic<bool> stopped = false;
  std::atomic<uint32_t> helping = 0;
  Buffer<std::atomic<uint8_t>> rendered(mcuRows);

  // A row is interpolated with the rows above and below it.
  const auto isReady = [&](uint32_t row, uint32_t decodedRows) { return std::min(row + 2, mcuRows) <= decodedRows; };
  const auto renderRow = [&](uint32_t row, uint32_t worker) {
    const ZQJPEGImageContent target = rowTarget(worker);
    fRenderers[worker].Render(*fStore, row, {0, mcuRows}, target);
    rowDone(worker, row * fPlan->McuHeight(), fPlan->McuHeight());
    rendered[row].store(1, std::memory_order_release);
  };
  const auto claim = [&](uint32_t decodedRows) -> std::optional<uint32_t> {
    for (uint32_t row = next.load(); row < mcuRows && isReady(row, decodedRows);) {
      if (next.compare_exchange_weak(row, row + 1)) return row;
    }
    return std::nullopt;
  };
  const auto stop = [&] {
    stopped = true;
    finished.fetch_add(1);
    finished.notify_all();
  };

  const std::thread::id caller = std::this_thread::get_id();
  const auto help = [&](uint32_t task) {
    // The calling thread does the tasks that have not begun once it stops reading; if it never began, because the
    // tasks could not all be handed out, nothing will be decoded for them to wait for.
    if (std::this_thread::get_id() == caller && decoded != kReleased) return;
    const uint32_t worker = task + 1;
    ++helping;
    try {
      for (;;) {
        const uint32_t seen = decoded.load(std::memory_order_acquire);
        if (stopped || next.load() >= mcuRows) return;
        if (const auto row = claim(seen)) {
          renderRow(*row, worker);
          finished.fetch_add(1, std::memory_order_release);
          finished.notify_one();
        } else {
          decoded.wait(seen);
        }
      }
    } catch (...) {
      stop();
      throw;
    }
  };

  // The calling thread reads ahead as far as the ring allows. The reading is what all wait for, so while there is any
  // left it renders only when no task has started, which a busy pool may delay for long; a task that has started
  // goes on until every row is taken.
  const auto lead = [&] {
    uint32_t decodedRows = decoded;
    uint32_t done = first;
    const uint32_t step = fSingleScan ? fSingleScan->RowsPerStep() : 1;
    for (;;) {
      const uint32_t seen = finished.load(std::memory_order_acquire);
      if (stopped) return;
      while (done < mcuRows && rendered[done].load(std::memory_order_acquire)) ++done;
      if (done == mcuRows) return;

      // A row's place in the ring is free once the rows that read it, the one above and the one below, are done.
      const uint32_t end = std::min({mcuRows, decodedRows + step, done + fStoreRows - 1});
      if (end > decodedRows) {
        if (checkpoint) checkpoint();
        fSingleScan->DecodeUntil(end);
        const bool several = end - decodedRows > 1 || end == mcuRows;
        decodedRows = end;
        decoded.store(decodedRows, std::memory_order_release);
        several ? decoded.notify_all() : decoded.notify_one();
      } else if (const auto row = helping == 0 || decodedRows == mcuRows ? claim(decodedRows) : std::nullopt) {
        renderRow(*row, 0);
      } else {
        finished.wait(seen);
      }
    }
  };
  const auto release = [&] {
    decoded.store(kReleased, std::memory_order_release);
    decoded.notify_all();
  };

  Guarded([&] {
    if (checkpoint && !fSingleScan) checkpoint();
    fTransformTasks->Run(kLabelInverseTransform, helpers, help, [&] {
      try {
        lead();
      } catch (...) {
        stopped = true;
        release();
        throw;
      }
      release();
    });
    fNextMcuRow = mcuRows;
  });
}

void JPEGDecoder::ReadContent(const ZQJPEGImageContent& target) {
  for (ZQJPEGRect band = NextBand(); band.height > 0; band = NextBand()) DecodeNextBand(Advanced(target, band.top));
}

void JPEGDecoder::DecodeBands(const ZQJPEGTiledContentWriter& writer) {
  Require(writer.setTileArea, eZQJPEGErrorInvalidArgument);
  bool hasBands = true;
  const ZQJPEGError result = ResultOf([&] {
    ZQJPEGRect band = NextBand();
    // Once every line is delivered there is no band to begin, whose height would be 0, nor anything to end.
    hasBands = band.height > 0;
    if (!hasBands) return;
    Require(!writer.begin || writer.begin(writer.context, band.height, band.width), eZQJPEGErrorCallbackFailed);
    for (ZQJPEGImageContent target{}; band.height > 0; band = NextBand()) {
      Require(writer.setTileArea(writer.context, band, &target), eZQJPEGErrorCallbackFailed);
      DecodeNextBand(target);
      Require(!writer.putTile || writer.putTile(writer.context, band, &target), eZQJPEGErrorCallbackFailed);
    }
  });
  if (hasBands && writer.done) writer.done(writer.context);
  Require(result == eZQJPEGErrorNone, result);
}

uint32_t JPEGDecoder::GetUnusedCacheBytesCount() {
  constexpr std::array<uint8_t, 2> kEnd = {kMarkerPrefix, kMarkerEOI};
  if (fSource->Available() >= kEnd.size() && std::ranges::equal(fSource->Window().first(kEnd.size()), kEnd)) {
    fSource->Consume(kEnd.size());
  }
  return fSource->Available();
}

}  // namespace ZQJPEG::Impl
