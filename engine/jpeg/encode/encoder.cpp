/*
 * Takes a JPEG stream from its first marker to its last, while a FrameEncoder codes the picture.
 * WriteHeader builds that frame encoder and has it write its tables; EncodeContent then feeds it
 * rows, either pulled from a reader in one call or taken from strips that fStrips buffers. fState
 * ties the calls together: it starts the stream once, refuses a new header while a frame is under
 * way, and refuses further output after a failure or the end. Metadata may come before or after
 * the header, until the scan begins.
 */
#include "jpeg/encode/encoder.h"

#include <utility>

#include "jpeg/common/error.h"
#include "jpeg/encode/frame_params.h"

namespace ZQJPEG::Impl {
JPEGEncoder::JPEGEncoder(const ZQJPEGWriter& writer, const ZQJPEGEncodeOptions& options)
    : fSettings{options, {.threadCount = GetProcessorCount(), .useVector = 1, .sizeOptimizerLevel = kFinestLevel}},
      fStream(writer) {
  Require(options.huffmanMode != eZQJPEGHuffmanCallerTables || options.scanMode != eZQJPEGScanExtended,
          eZQJPEGErrorInvalidArgument);
}

void JPEGEncoder::SetLocalControl(const ZQJPEGEncoderLocalControl& control) {
  Require(control.reserved != 1, eZQJPEGErrorInvalidArgument);
  fSettings.control = control;
  // The fast transform works on vectors, so turning vectors off clears it too, and GetLocalControl
  // then reports it as 0.
  if (!control.useVector) fSettings.control.useFastTransform = 0;
}

void JPEGEncoder::SetTask(uint32_t task) {
  Require(!(task & eZQJPEGTaskWrite) || !(task & eZQJPEGTaskCountSize), eZQJPEGErrorInvalidTask);
  fSettings.task = task;
  // The exchange lets only the first task without Write swap the stream; a later one keeps the
  // length counted so far.
  if (!(task & eZQJPEGTaskWrite) && !std::exchange(fIsCounting, true)) fStream = JPEGOutputStream();
}

int32_t JPEGEncoder::GetJPEGSizeEstimate() const { return fIsCounting ? SaturateTo<int32_t>(fStream.Length()) : 0; }

void JPEGEncoder::StartStream() {
  // kFailed and kFinished stand last in State, so this one comparison refuses both; a new state
  // must keep that order.
  Require(fState < State::kFailed, eZQJPEGErrorWriteFailed);
  if (fState != State::kEmpty) return;
  fStream.WriteMarker(kMarkerSOI);
  fState = State::kStarted;
}

void JPEGEncoder::RequireNoScanYet() const { Require(!fFrame || !fFrame->HasBegunScan(), eZQJPEGErrorInvalidArgument); }

void JPEGEncoder::WriteMetaData(const ZQJPEGMetaData& segment) {
  Require(segment.data && segment.length <= kLongestPayload, eZQJPEGErrorInvalidArgument);
  RequireNoScanYet();
  StartStream();
  const auto marker = uint8_t(kMarkerAPP0 + segment.marker);
  if (marker == kMarkerAPP14) fCallerWroteAPP14 = true;
  fStream.BeginSegment(marker, segment.length);
  fStream.WriteBytes({segment.data, segment.length});
}

void JPEGEncoder::BulkWriteMetaData(std::span<const uint8_t> segments) {
  RequireNoScanYet();
  StartStream();
  fStream.WriteBytes(segments);
}

void JPEGEncoder::WriteHeader(const ZQJPEGHeader& header) {
  Require(fState != State::kInFrame, eZQJPEGErrorInvalidArgument);
  // Built before anything is written, so that an exception from the constructor leaves the stream,
  // the state and any earlier frame as they were.
  auto frame = std::make_unique<FrameEncoder>(header, fSettings, fStream);
  StartStream();
  fFrame = std::move(frame);
  fFrame->WriteTables();
}

void JPEGEncoder::EncodeContent(const RowSource& source, bool canRepeat, const std::function<void()>& sourceDone) {
  if (fNextPreviewTarget) fFrame->SetPreviewTarget(*fNextPreviewTarget, fFrame->LinesDone());
  fNextPreviewTarget.reset();

  // A failure leaves half a band in the stream, after which nothing can make it whole.
  if (std::exchange(fState, State::kFailed) == State::kStarted) fFrame->WriteFrameHeader(!fCallerWroteAPP14);
  fFrame->EncodeContent(source, canRepeat);
  if (!fFrame->IsComplete()) {
    // More lines are to come: leaving kFailed admits the next strip, and kInFrame keeps the frame
    // header from being written twice.
    fState = State::kInFrame;
    return;
  }
  fStream.WriteMarker(kMarkerEOI);
  fStream.Flush();
  if (sourceDone) sourceDone();
  fStream.Finish();
  fState = State::kFinished;
  fFrame.reset();
}

void JPEGEncoder::WriteContent(const ZQJPEGHeader& header, const ZQJPEGTiledContentReader& reader) {
  Require(reader.getRows, eZQJPEGErrorInvalidArgument);
  WriteHeader(header);
  Require(!reader.begin || reader.begin(reader.context, uint16_t(fFrame->BandHeight()), header.width),
          eZQJPEGErrorCallbackFailed);
  // Rows are fetched by their top line, so the same ones can be asked for again, unlike those of
  // WriteNextTileContent, which ignores the top line.
  const auto getRows = [&](uint32_t top, uint32_t count) {
    ZQJPEGImageContent content{};
    Require(reader.getRows(reader.context, {uint16_t(top), 0, uint16_t(count), header.width}, &content),
            eZQJPEGErrorCallbackFailed);
    return content;
  };
  EncodeContent(getRows, /*canRepeat=*/true, [&] {
    if (reader.done) reader.done(reader.context);
  });
}

void JPEGEncoder::RequireNextStrip(const ZQJPEGRect& strip) const {
  Require(fState < State::kFailed, eZQJPEGErrorWriteFailed);
  Require(fFrame != nullptr, eZQJPEGErrorInvalidArgument);
  const Frame& frame = fFrame->GetFrame();
  // Strips must follow on without gaps: with 40 of 100 lines received, the next has top 40 and at
  // most 60 lines. It may be wider than the frame.
  Require(strip.top == (fStrips ? fStrips->LinesReceived() : 0) && strip.left == 0 && strip.width >= frame.width &&
              uint32_t{strip.top} + strip.height <= frame.height,
          eZQJPEGErrorInvalidArgument);
}

void JPEGEncoder::WriteNextTileContent(const ZQJPEGRect& area, const ZQJPEGImageContent& content) {
  RequireNextStrip(area);
  Require(HasPlanes(content, fFrame->GetFrame().componentCount), eZQJPEGErrorInvalidArgument);
  if (!fStrips) fStrips.emplace(fFrame->GetFrame(), fFrame->BandHeight());
  fStrips->SetStrip(content, area.height);
  EncodeContent([&](uint32_t, uint32_t count) { return fStrips->GetRows(count); }, /*canRepeat=*/false);
}

ZQJPEGRect JPEGEncoder::GetNextPreviewTileInfo(const ZQJPEGRect& strip) const {
  RequireNextStrip(strip);
  const Frame& frame = fFrame->GetFrame();
  const uint32_t received = strip.top + strip.height;
  // Only whole bands count as ready, except at the bottom of the picture. With bands of 16 lines,
  // 40 received lines make 32 ready; if 40 is the frame's height, all 40 are.
  const uint32_t ready = received == frame.height ? received : RoundDownToMultiple(received, fFrame->BandHeight());
  return {uint16_t(fFrame->LinesDone()), 0, uint16_t(ready - fFrame->LinesDone()), uint16_t(frame.width)};
}

void JPEGEncoder::SetNextPreviewTileContent(const ZQJPEGImageContent& target) {
  Require(fSettings.task & eZQJPEGTaskPreview, eZQJPEGErrorNoPreviewTask);
  // Without a frame, before the header or after the end, the target is dropped and no error
  // raised.
  if (fFrame) fNextPreviewTarget = target;
}

}  // namespace ZQJPEG::Impl
