#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <optional>

#include "jpeg/common/task_runner.h"
#include "jpeg/encode/block_coder.h"
#include "jpeg/encode/color_converter.h"
#include "jpeg/encode/forward_dct.h"
#include "jpeg/encode/markers.h"
#include "jpeg/encode/output_stream.h"
#include "jpeg/encode/preview_generator.h"
#include "jpeg/encode/quant_table.h"
#include "jpeg/encode/size_optimizer.h"

namespace ZQJPEG::Impl {

struct EncodeFrameParams;

/// Everything that the caller of an encoder has chosen.
struct EncodeSettings {
  ZQJPEGEncodeOptions options;
  ZQJPEGEncoderLocalControl control;
  uint32_t task = eZQJPEGTaskWrite;
};

/// Gives `count` lines from `top` on, or nothing while they are still to be pushed.
using RowSource = std::function<std::optional<ZQJPEGImageContent>(uint32_t top, uint32_t count)>;

/// Turns the pixels of one frame into its scans. A sequential scan restarts at every MCU row.
class FrameEncoder : public JPEGAllocator {
 public:
  FrameEncoder(const ZQJPEGHeader& header, const EncodeSettings& settings, JPEGOutputStream& stream);

  const Frame& GetFrame() const { return fFrame; }
  uint32_t LinesDone() const { return std::min(fRowsDone * fFrame.McuHeight(), fFrame.height); }
  bool IsComplete() const { return fRowsDone == fFrame.mcuRows; }
  /// The scan's header is written, and its coded data may follow at any time.
  bool HasBegunScan() const { return fHasBegunScan; }
  /// The most lines that are asked for at once.
  uint32_t BandHeight() const { return fFrame.McuHeight() * fTaskCount; }

  /// DQT, unless the tables depend on the picture, and DRI.
  void WriteTables();
  void WriteFrameHeader(bool withColorTransform);

  /// Where the preview's lines from `top` on are to go.
  void SetPreviewTarget(const ZQJPEGImageContent& target, uint32_t top);

  /// Encodes as far as the source has lines. Sampled statistics would need them twice, so a source that cannot
  /// repeat itself gets the fixed tables.
  void EncodeContent(const RowSource& source, bool canRepeat);

 private:
  enum class Statistics { kSampled, kExact, kFixed, kCallers };

  FrameEncoder(const EncodeFrameParams& params, int32_t colorSpace, const EncodeSettings& settings,
               JPEGOutputStream& stream);
  static Statistics StatisticsOf(const ZQJPEGEncodeOptions& options);
  void SelectTransformKernel();
  DeadZone ChooseDeadZone() const;
  bool ProducesScans() const { return fSettings.task & (eZQJPEGTaskWrite | eZQJPEGTaskCountSize); }
  std::span<const JPEGQuantTable> QuantTables() const { return {fQuantTables.data(), fQuantTableCount}; }

  void AssignHuffmanSlots();
  void BeginScan();
  std::optional<ZQJPEGImageContent> FetchRows(const RowSource& source, uint32_t mcuRow, uint32_t count) const;
  void TransformMcus(const ZQJPEGImageContent& content, uint32_t mcuRow, McuRange columns,
                     ColorConverter::Pass pass = ColorConverter::Pass::kBand);
  void FeedPreview(uint32_t task, uint32_t mcuRow);
  void WriteMcuRow(uint32_t mcuRow);

  void EncodeExact(const RowSource& source);
  void ChooseAdaptiveTables();
  void SampleStatistics(const RowSource& source);
  void EncodeSampledThreaded(const RowSource& source);
  void EncodeThreaded(const RowSource& source);

  EncodeSettings fSettings;
  JPEGOutputStream& fStream;
  Frame fFrame;
  int32_t fColorSpace;
  ColorConverter fConverter;
  Statistics fStatistics;
  uint32_t fTaskCount;

  ForwardTransform* fTransform = nullptr;
  bool fFusesQuantizer = false;  ///< The transform quantises in its last pass.
  std::array<JPEGQuantTable, kTableSlots> fQuantTables;
  uint32_t fQuantTableCount;
  HuffmanTables fHuffmanTables;
  ScanTables fScanTables;
  std::array<ScanComponent, kMaxComponents> fScanComponents;
  bool fHasBegunScan = false;

  BlockStore fStore;
  Buffer<JPEGOutputByteStream> fTaskStreams;
  std::optional<TaskRunner> fRunner;
  std::optional<JPEGLilliput> fSizeOptimizer;
  uint32_t fRowsDone = 0;

  std::optional<EncodePreviewGenerator> fPreview;
  std::optional<ZQJPEGImageContent> fPreviewTarget;
  uint32_t fPreviewTop = 0;
};

}  // namespace ZQJPEG::Impl
