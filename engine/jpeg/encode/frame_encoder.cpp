/*
 * Takes one frame from rows of pixels to an entropy-coded scan. The constructor settles everything
 * that depends only on header and settings, and EncodeContent then follows one of three paths:
 * exact statistics keep the whole picture's coefficients until the last row is in, sampled
 * statistics read the source twice, and the others code bands of MCU rows in parallel. On each
 * path TransformMcus leaves blocks in fStore, from which the coders read them. A sequential scan
 * needs BeginScan before its first coded row, since that loads and writes the Huffman tables.
 * fRowsDone outlives a call, so a source that runs dry can be resumed where it stopped.
 */
#include "jpeg/encode/frame_encoder.h"

#include <algorithm>

#include "jpeg/common/error.h"
#include "jpeg/encode/frame_params.h"
#include "jpeg/encode/progressive.h"

namespace ZQJPEG::Impl {
namespace {

/// Sampled statistics see one MCU column in this many.
constexpr uint32_t kSamplingStep = 10;
/// MCUs converted and transformed at a time, so that their blocks stay in the nearest cache.
constexpr uint32_t kMcusPerPass = 32;

}  // namespace

// The parameters come first because the converter and the block store are built from the finished
// frame.
FrameEncoder::FrameEncoder(const ZQJPEGHeader& header, const EncodeSettings& settings, JPEGOutputStream& stream)
    : FrameEncoder(PrepareFrameParams(header, settings.options), header.colorSpace, settings, stream) {}

// Members are initialised in the order of their declaration, which matters here: fTaskCount reads
// fStatistics, and fStore reads both. Exact statistics hold every MCU row in the store and use one
// task; otherwise the store has one MCU row per task.
FrameEncoder::FrameEncoder(const EncodeFrameParams& params, int32_t colorSpace, const EncodeSettings& settings,
                           JPEGOutputStream& stream)
    : fSettings(settings),
      fStream(stream),
      fFrame(params.frame),
      fColorSpace(colorSpace),
      fConverter(fFrame, colorSpace),
      fStatistics(StatisticsOf(settings.options)),
      fTaskCount(fStatistics == Statistics::kExact ? 1 : TaskCountFor(settings.control.threadCount)),
      fQuantTableCount(params.tableCount),
      fStore(fFrame, fStatistics == Statistics::kExact ? fFrame.mcuRows : fTaskCount),
      fTaskStreams(fTaskCount) {
  const ZQJPEGEncodeOptions& options = settings.options;
  // Adaptive tables are chosen after the whole picture has been transformed, so only the exact
  // path can serve them. A preview or a size count would need quantised blocks or tables earlier,
  // and is refused.
  if (IsAdaptiveQuality(options.quality)) {
    const bool isBaseline = options.scanMode != eZQJPEGScanExtended && !IsProgressiveMode(options.scanMode);
    const bool onlyWrites = !(settings.task & (eZQJPEGTaskCountSize | eZQJPEGTaskPreview));
    Require(fStatistics == Statistics::kExact && isBaseline && onlyWrites, eZQJPEGErrorUnknown);
    fSizeOptimizer.emplace(fFrame, options.quality, settings.control.sizeOptimizerLevel);
  }
  // EncodeContent can only turn kSampled into kFixed later, and both use the runner, so deciding
  // here is enough.
  if (fStatistics != Statistics::kExact) fRunner.emplace(settings.control.scheduler);
  if (!IsProgressiveMode(options.scanMode)) AssignHuffmanSlots();

  SelectTransformKernel();
  // Has to follow SelectTransformKernel: ChooseDeadZone reads fTransform, and the last argument
  // tells the table that the fast kernel's coefficients are twice as large. With an adaptive
  // quality these tables are placeholders until ChooseAdaptiveTables replaces them.
  for (uint32_t t = 0; t < fQuantTableCount; ++t) {
    fQuantTables[t] = {params.values[t], params.deadZones[t], ChooseDeadZone(), fTransform == ForwardDCTVectorFast};
  }
  // One flag serves all components, so a single table that cannot be fused turns fusing off for
  // the frame. The size optimizer must see coefficients before quantisation, which the fused pass
  // does not leave behind.
  fFusesQuantizer = !fSizeOptimizer && fTransform == ForwardDCTVector &&
                    std::ranges::all_of(QuantTables(), &JPEGQuantTable::CanFuseWithTransform);
  if (settings.task & eZQJPEGTaskPreview) {
    fPreview.emplace(fFrame, colorSpace, QuantTables(), settings.control, fTaskCount);
  }
}

// A progressive mode overrides the Huffman mode, because its scans are made from the complete set
// of coefficients.
FrameEncoder::Statistics FrameEncoder::StatisticsOf(const ZQJPEGEncodeOptions& options) {
  if (IsProgressiveMode(options.scanMode)) return Statistics::kExact;
  switch (options.huffmanMode) {
    case eZQJPEGHuffmanExact: return Statistics::kExact;
    case eZQJPEGHuffmanFixed: return Statistics::kFixed;
    case eZQJPEGHuffmanCallerTables: return Statistics::kCallers;
    default: return Statistics::kSampled;
  }
}

// The scalar kernel wins over a wish for the fast one, and progressive modes get the exact vector
// kernel at most.
void FrameEncoder::SelectTransformKernel() {
  const bool isFast = fSettings.control.useFastTransform && !IsProgressiveMode(fSettings.options.scanMode);
  fTransform = !fSettings.control.useVector ? ForwardDCTScalar : isFast ? ForwardDCTVectorFast : ForwardDCTVector;
}

// Level 12 has no dead zone at all. The tail is dropped only for sampled or fixed statistics
// without a preview, and at level 11 only if the kernel is not the fast one. A later change from
// kSampled to kFixed in EncodeContent does not alter the outcome.
DeadZone FrameEncoder::ChooseDeadZone() const {
  const int32_t level = fSettings.options.quality;
  if (!fSettings.control.useDeadZone || level >= kFinestLevel) return DeadZone::kOff;
  const bool dropsTail = (fStatistics == Statistics::kSampled || fStatistics == Statistics::kFixed) &&
                         !(fSettings.task & eZQJPEGTaskPreview) &&
                         (fTransform != ForwardDCTVectorFast || level < kFinestLevel - 1);
  return dropsTail ? DeadZone::kWithTail : DeadZone::kEachCoefficient;
}

// Gives the first component slot 0 and the others slot 1, so four components get 0, 1, 1, 1; the
// extended mode gives each component a slot of its own. The caller's selectors replace either
// choice.
void FrameEncoder::AssignHuffmanSlots() {
  const ZQJPEGCompressionParams& callers = fSettings.options.compressionParams;
  for (uint32_t c = 0; c < fFrame.componentCount; ++c) {
    const auto id = static_cast<uint8_t>(c);
    const uint8_t slot = fSettings.options.scanMode == eZQJPEGScanExtended ? id : id > 0;
    ScanComponent& component = fScanComponents[c] = {id, slot, slot};
    if (fStatistics == Statistics::kCallers) {
      component = {id, callers.dc.selectors[c], callers.ac.selectors[c]};
      Require(component.dcSlot <= 1 && component.acSlot <= 1, eZQJPEGErrorInvalidHuffmanSlot);
    }
    // These point into fHuffmanTables, so that rows are counted into the same tables that
    // BeginScan later builds. Only slots marked as in use are built or loaded.
    fScanTables.dc[c] = &fHuffmanTables.dc[component.dcSlot];
    fScanTables.ac[c] = &fHuffmanTables.ac[component.acSlot];
    fScanTables.dc[c]->fInUse = fScanTables.ac[c]->fInUse = true;
  }
}

void FrameEncoder::WriteTables() {
  // With an adaptive quality the values are still unknown here, and ChooseAdaptiveTables writes
  // the DQT before the scan.
  if (!fSizeOptimizer) WriteDQT(fStream, QuantTables());
  // The interval is counted in MCUs and spans exactly one MCU row. Restarts reset the DC
  // prediction, which is what lets EncodeThreaded code rows independently.
  WriteDRI(fStream, IsProgressiveMode(fSettings.options.scanMode) ? 0 : fFrame.mcuColumns);
}

void FrameEncoder::WriteFrameHeader(bool withColorTransform) {
  if (withColorTransform) {
    WriteAPP14(fStream, fColorSpace == eZQJPEGColorSpaceCMYK ? ColorTransform::kYCCK : ColorTransform::kYCbCr);
  }
  const int32_t mode = fSettings.options.scanMode;
  WriteSOF(fStream,
           IsProgressiveMode(mode)       ? kMarkerSOF2
           : mode == eZQJPEGScanExtended ? kMarkerSOF1
                                         : kMarkerSOF0,
           fFrame);
}

// For exact and sampled statistics the counting must be finished by now, as the optimal tables are
// built from it.
void FrameEncoder::BeginScan() {
  switch (fStatistics) {
    case Statistics::kFixed: fHuffmanTables.LoadBuiltIn(fSettings.options.quality); break;
    case Statistics::kCallers: fHuffmanTables.LoadCallerTables(fSettings.options.compressionParams); break;
    default: fHuffmanTables.BuildOptimal();
  }
  WriteDHT(fStream, fHuffmanTables);
  WriteSOS(fStream, std::span(fScanComponents).first(fFrame.componentCount));
  fHasBegunScan = true;
}

void FrameEncoder::SetPreviewTarget(const ZQJPEGImageContent& target, uint32_t top) {
  Require(HasPlanes(target, fFrame.componentCount), eZQJPEGErrorInvalidArgument);
  fPreviewTarget = target;
  fPreviewTop = top;
}

void FrameEncoder::FeedPreview(uint32_t task, uint32_t mcuRow) {
  if (!fPreview || !fPreviewTarget) return;
  // The target starts at line fPreviewTop: with MCUs of 16 lines and a top of 64, MCU row 5 goes
  // 80 - 64 = 16 lines into it. The subtraction is unsigned, so the top must not lie below the row
  // being fed.
  fPreview->FeedPreview(task, fStore, mcuRow, Advanced(*fPreviewTarget, mcuRow * fFrame.McuHeight() - fPreviewTop));
}

std::optional<ZQJPEGImageContent> FrameEncoder::FetchRows(const RowSource& source, uint32_t mcuRow,
                                                          uint32_t count) const {
  const uint32_t top = mcuRow * fFrame.McuHeight();
  const auto content = source(top, std::min(count * fFrame.McuHeight(), fFrame.height - top));
  Require(!content || HasPlanes(*content, fFrame.componentCount), eZQJPEGErrorInvalidArgument);
  return content;
}

// Converts, transforms and normally quantises the given columns in passes: 70 columns are done as
// 0-32, 32-64 and 64-70. Tasks may share a row as long as their columns do not overlap.
void FrameEncoder::TransformMcus(const ZQJPEGImageContent& content, uint32_t mcuRow, McuRange columns,
                                 ColorConverter::Pass conversion) {
  for (uint32_t first = columns.first; first < columns.end; first += kMcusPerPass) {
    const McuRange pass = {first, std::min(first + kMcusPerPass, columns.end)};
    fConverter.ConvertBand(content, mcuRow, pass, fStore, conversion);
    if (fFusesQuantizer) {
      // A component's blocks of the pass lie side by side, and share a table.
      for (uint32_t c = 0; c < fFrame.componentCount; ++c) {
        const Component& component = fFrame.components[c];
        for (uint32_t y = 0; y < component.v; ++y) {
          // With two blocks each way per MCU, MCU row 3 covers block rows 6 and 7, and the pass
          // from MCU 32 to 64 covers 64 blocks from block 64 on.
          Block* row = fStore.Row(c, mcuRow * component.v + y);
          fQuantTables[component.quantTable].TransformAndQuantize(
              {row + pass.first * component.h, (pass.end - pass.first) * component.h});
        }
      }
      continue;
    }
    ForEachBlock(fFrame, fStore, mcuRow, pass, 1, [&](Block& block, uint32_t c) {
      fTransform(block);
      // The block stays unquantised in the store until ChooseAdaptiveTables comes back to it.
      if (fSizeOptimizer) return fSizeOptimizer->AddBlock(block, c);
      fQuantTables[fFrame.components[c].quantTable].Quantize(block);
    });
  }
}

void FrameEncoder::WriteMcuRow(uint32_t mcuRow) {
  JPEGOutputByteStream& bytes = fTaskStreams[0];
  EncodeMcuRow(fFrame, fStore, mcuRow, fScanTables, bytes);
  // Restart markers stand between intervals, so the last row is only padded to a whole byte.
  mcuRow + 1 < fFrame.mcuRows ? bytes.WriteRestartMarker(mcuRow) : bytes.AlignToByte();
  bytes.DrainTo(fStream);
}

void FrameEncoder::EncodeContent(const RowSource& source, bool canRepeat) {
  // The change is kept for later calls too, since the tables go out with the first of them.
  if (fStatistics == Statistics::kSampled && !canRepeat) fStatistics = Statistics::kFixed;
  switch (fStatistics) {
    case Statistics::kExact: return EncodeExact(source);
    case Statistics::kSampled: return EncodeSampledThreaded(source);
    default: return EncodeThreaded(source);
  }
}

void FrameEncoder::EncodeExact(const RowSource& source) {
  const bool isProgressive = IsProgressiveMode(fSettings.options.scanMode);
  for (; !IsComplete(); ++fRowsDone) {
    const auto content = FetchRows(source, fRowsDone, 1);
    if (!content) return;
    TransformMcus(*content, fRowsDone, {0, fFrame.mcuColumns});
    FeedPreview(0, fRowsDone);
    // Skipped for progressive modes, which have no slots assigned in fScanTables, and for adaptive
    // qualities, whose blocks are not quantised yet.
    if (!isProgressive && !fSizeOptimizer) CountMcuRow(fFrame, fStore, fRowsDone, 1, fScanTables);
  }

  if (!ProducesScans()) return;
  if (isProgressive) return EncodeProgressive(fFrame, fStore, fSettings.options.scanMode, fStream);
  if (fSizeOptimizer) ChooseAdaptiveTables();
  BeginScan();
  for (uint32_t row = 0; row < fFrame.mcuRows; ++row) WriteMcuRow(row);
}

// Quantises the stored picture in a second pass with the chosen tables. A row is counted only
// after it is quantised, since the symbols depend on the quantised values.
void FrameEncoder::ChooseAdaptiveTables() {
  for (uint32_t t = 0; t < fQuantTableCount; ++t) {
    const QuantValues values = SizeOptimizerTable(fSizeOptimizer->ChooseTable(t), t > 0);
    fQuantTables[t] = {values, {}, DeadZone::kOff, fTransform == ForwardDCTVectorFast};
  }
  for (uint32_t row = 0; row < fFrame.mcuRows; ++row) {
    ForEachBlock(fFrame, fStore, row, {0, fFrame.mcuColumns}, 1,
                 [&](Block& block, uint32_t c) { fQuantTables[fFrame.components[c].quantTable].Quantize(block); });
    CountMcuRow(fFrame, fStore, row, 1, fScanTables);
  }
  WriteDQT(fStream, QuantTables());
}

// Transforms MCU columns 0, 10, 20 and so on of each row, so 120 columns cost 12 MCUs. CountMcuRow
// must use the same step, or it would read blocks that were not filled. The source has to deliver
// at once, as value() throws on an empty answer.
void FrameEncoder::SampleStatistics(const RowSource& source) {
  for (uint32_t row = 0; row < fFrame.mcuRows; ++row) {
    const ZQJPEGImageContent content = FetchRows(source, row, 1).value();
    for (uint32_t column = 0; column < fFrame.mcuColumns; column += kSamplingStep) {
      TransformMcus(content, row, {column, column + 1}, ColorConverter::Pass::kSampled);
    }
    CountMcuRow(fFrame, fStore, row, kSamplingStep, fScanTables);
  }
  // The full pass can meet symbols that the sample missed, and each of them needs a code.
  fHuffmanTables.CountEverySymbol();
}

void FrameEncoder::EncodeSampledThreaded(const RowSource& source) {
  SampleStatistics(source);
  BeginScan();
  // Rounding up can leave fewer slices than tasks: 9 columns for 4 tasks make 3 slices of 3, and
  // 10 columns make 3, 3, 3 and 1. The rows themselves are coded one after another between the
  // runs.
  const uint32_t sliceWidth = CeilDivide(fFrame.mcuColumns, fTaskCount);
  for (; !IsComplete(); ++fRowsDone) {
    const ZQJPEGImageContent content = FetchRows(source, fRowsDone, 1).value();
    fRunner->Run(kLabelTransformSlice, CeilDivide(fFrame.mcuColumns, sliceWidth), [&](uint32_t slice) {
      TransformMcus(content, fRowsDone, {slice * sliceWidth, std::min((slice + 1) * sliceWidth, fFrame.mcuColumns)});
    });
    FeedPreview(0, fRowsDone);
    if (ProducesScans()) WriteMcuRow(fRowsDone);
  }
}

void FrameEncoder::EncodeThreaded(const RowSource& source) {
  if (!fHasBegunScan) BeginScan();
  while (!IsComplete()) {
    const uint32_t rowCount = std::min(fTaskCount, fFrame.mcuRows - fRowsDone);
    const auto content = FetchRows(source, fRowsDone, rowCount);
    if (!content) return;
    fRunner->Run(kLabelRestartSegment, rowCount, [&](uint32_t task) {
      // The tasks read fRowsDone, which therefore moves on only after the run.
      const uint32_t row = fRowsDone + task;
      TransformMcus(Advanced(*content, task * fFrame.McuHeight()), row, {0, fFrame.mcuColumns});
      FeedPreview(task, row);
      if (!ProducesScans()) return;
      EncodeMcuRow(fFrame, fStore, row, fScanTables, fTaskStreams[task]);
      fTaskStreams[task].WriteRestartMarker(row);
    });
    // The writer gets what the stream holds once a band is done, before the band's own bytes.
    fStream.Flush();
    // Draining in task order puts the rows in picture order, whichever task finished first.
    for (JPEGOutputByteStream& bytes : fTaskStreams) bytes.DrainTo(fStream);
    fRowsDone += rowCount;
  }
}

}  // namespace ZQJPEG::Impl
