#pragma once

#include <memory>
#include <optional>

#include "jpeg/common/task_runner.h"
#include "jpeg/decode/marker_parser.h"
#include "jpeg/decode/row_renderer.h"
#include "jpeg/decode/scan_decoder.h"
#include "jpeg/decode/stream_reader.h"

namespace ZQJPEG::Impl {

/// Decodes one stream into bands of pixels, one MCU row for each task.
///
/// A frame with a single scan passes through a ring of a few MCU rows: while the tasks render one band, the calling
/// thread decodes the next. Any other frame is read whole before its first band. After a failure every further read
/// fails in the same way.
class JPEGDecoder : public JPEGAllocator {
 public:
  JPEGDecoder(const ZQJPEGReader& reader, const ZQJPEGDecodeOptions& options);
  ~JPEGDecoder();

  const ZQJPEGDecoderLocalControl& GetLocalControl() const { return fControl; }
  void SetLocalControl(const ZQJPEGDecoderLocalControl& control);

  ZQJPEGHeader ReadHeader();
  const Buffer<MetaDataSegment>& MetaData();
  void SetOutColorSpace(int32_t colorSpace);

  void ReadContent(const ZQJPEGImageContent& target);
  void DecodeBands(const ZQJPEGTiledContentWriter& writer);
  ZQJPEGRect NextBand();
  void DecodeNextBand(const ZQJPEGImageContent& target);

  /// Decodes the rest of the picture one MCU row at a time, without waiting between bands: the calling thread reads
  /// the codes ahead of the tasks, which each take the next row whose neighbours are decoded, and it renders rows too
  /// when the ring of decoded rows is full. Up to `workers` threads, the caller included, render; worker `w` writes
  /// into `rowTarget(w)`, one MCU row tall, and then calls `rowDone(w, top, height)` with the lines it holds. The
  /// rows come in any order. `checkpoint` is called on the calling thread before each row is decoded.
  void DecodeRowsInParallel(uint32_t workers, const std::function<ZQJPEGImageContent(uint32_t worker)>& rowTarget,
                            const std::function<void(uint32_t worker, uint32_t top, uint32_t height)>& rowDone,
                            const std::function<void()>& checkpoint);
  /// How many workers DecodeRowsInParallel can take at most.
  uint32_t RowWorkerLimit();
  /// The output lines of one MCU row.
  uint32_t McuRowLines();

  uint32_t GetUnusedCacheBytesCount();

 private:
  /// Runs a step that consumes the stream, and remembers its failure.
  void Guarded(auto&& step);
  void EnsureHeader();
  void PrepareDecoding();
  void StartScans();
  ScanDecoder MakeScanDecoder(const Scan& scan);
  uint32_t BlockSide() const { return fOptions.eighthScale ? 1 : kBlockSide; }

  ZQJPEGReader fCallerReader;
  ZQJPEGDecodeOptions fOptions;
  ZQJPEGDecoderLocalControl fControl;
  int32_t fOutColorSpace = eZQJPEGColorSpaceDefault;
  ZQJPEGError fError = eZQJPEGErrorNone;

  std::unique_ptr<JPEGStreamReader> fSource;
  MarkerParser fParser;
  std::optional<Scan> fFirstScan;

  uint32_t fTaskCount = 1;
  std::optional<TaskRunner> fHuffmanTasks;
  std::optional<TaskRunner> fTransformTasks;
  std::optional<BlockStore> fStore;
  uint32_t fStoreRows = 0;  ///< The MCU rows that fStore holds at once.
  std::optional<ScanDecoder> fSingleScan;
  std::optional<RenderPlan> fPlan;
  Buffer<RowRenderer> fRenderers;
  uint32_t fNextMcuRow = 0;
};

}  // namespace ZQJPEG::Impl

struct ZQJPEGDecoder : ZQJPEG::Impl::JPEGDecoder {
  using JPEGDecoder::JPEGDecoder;
};
