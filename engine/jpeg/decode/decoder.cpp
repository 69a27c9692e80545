#include "jpeg/decode/decoder.h"

#include <algorithm>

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
    // One band being rendered, with a row of context on either side, and the next band being decoded.
    fStore.emplace(frame, 2 * fTaskCount + 2);
    fSingleScan.emplace(MakeScanDecoder(*fFirstScan));
    return;
  }
  fStore.emplace(frame, frame.mcuRows);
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

void JPEGDecoder::DecodeNextBand(const ZQJPEGImageContent& target,
                                 const std::function<void(uint32_t top, uint32_t height)>& rowsDone) {
  Require(NextBand().height > 0 && HasPlanes(target, fPlan->conversion.ChannelCount()), eZQJPEGErrorInvalidArgument);
  const uint32_t mcuRows = fPlan->frame.mcuRows;
  const McuRange band = {fNextMcuRow, std::min(fNextMcuRow + fTaskCount, mcuRows)};

  const auto decodeWithContext = [&](uint32_t endRow) {
    if (fSingleScan) fSingleScan->DecodeUntil(endRow + 1);
  };
  const auto renderRow = [&](uint32_t task) {
    fRenderers[task].Render(*fStore, band.first + task, {0, mcuRows}, Advanced(target, task * fPlan->McuHeight()));
    if (rowsDone) rowsDone((band.first + task) * fPlan->McuHeight(), fPlan->McuHeight());
  };
  Guarded([&] {
    decodeWithContext(band.end);
    fTransformTasks->Run(kLabelInverseTransform, band.end - band.first, renderRow,
                         [&] { decodeWithContext(band.end + fTaskCount); });
  });
  fNextMcuRow = band.end;
}

void JPEGDecoder::ReadContent(const ZQJPEGImageContent& target) {
  for (ZQJPEGRect band = NextBand(); band.height > 0; band = NextBand()) DecodeNextBand(Advanced(target, band.top));
}

void JPEGDecoder::DecodeBands(const ZQJPEGTiledContentWriter& writer) {
  Require(writer.setTileArea, eZQJPEGErrorInvalidArgument);
  const ZQJPEGError result = ResultOf([&] {
    ZQJPEGRect band = NextBand();
    Require(!writer.begin || writer.begin(writer.context, band.height, band.width), eZQJPEGErrorCallbackFailed);
    for (ZQJPEGImageContent target{}; band.height > 0; band = NextBand()) {
      Require(writer.setTileArea(writer.context, band, &target), eZQJPEGErrorCallbackFailed);
      DecodeNextBand(target);
      Require(!writer.putTile || writer.putTile(writer.context, band, &target), eZQJPEGErrorCallbackFailed);
    }
  });
  if (writer.done) writer.done(writer.context);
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
