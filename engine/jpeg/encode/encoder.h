#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>

#include "jpeg/encode/buffered_reader.h"
#include "jpeg/encode/frame_encoder.h"

namespace ZQJPEG::Impl {

/// Writes one stream, and keeps the calls that make it in a possible order. Settings count from the next header on.
class JPEGEncoder : public JPEGAllocator {
 public:
  JPEGEncoder(const ZQJPEGWriter& writer, const ZQJPEGEncodeOptions& options);

  const ZQJPEGEncoderLocalControl& GetLocalControl() const { return fSettings.control; }
  void SetLocalControl(const ZQJPEGEncoderLocalControl& control);
  void SetTask(uint32_t task);
  int32_t GetJPEGSizeEstimate() const;

  void WriteMetaData(const ZQJPEGMetaData& segment);
  void BulkWriteMetaData(std::span<const uint8_t> segments);
  void WriteHeader(const ZQJPEGHeader& header);
  void WriteContent(const ZQJPEGHeader& header, const ZQJPEGTiledContentReader& reader);
  void WriteNextTileContent(const ZQJPEGRect& area, const ZQJPEGImageContent& content);

  ZQJPEGRect GetNextPreviewTileInfo(const ZQJPEGRect& strip) const;
  void SetNextPreviewTileContent(const ZQJPEGImageContent& target);

 private:
  enum class State { kEmpty, kStarted, kInFrame, kFailed, kFinished };

  void StartStream();
  /// A segment after the scan's header would land inside its coded data.
  void RequireNoScanYet() const;
  void RequireNextStrip(const ZQJPEGRect& strip) const;
  /// Once the last line is coded, `sourceDone` runs before the writer is told that the stream is complete.
  void EncodeContent(const RowSource& source, bool canRepeat, const std::function<void()>& sourceDone = {});

  EncodeSettings fSettings;
  JPEGOutputStream fStream;
  bool fIsCounting = false;
  State fState = State::kEmpty;
  bool fCallerWroteAPP14 = false;

  std::unique_ptr<FrameEncoder> fFrame;
  std::optional<JPEGBufferedContentReader> fStrips;
  std::optional<ZQJPEGImageContent> fNextPreviewTarget;
};

}  // namespace ZQJPEG::Impl
