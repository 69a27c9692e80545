#pragma once

#include <array>
#include <optional>

#include "jpeg/common/frame.h"
#include "jpeg/decode/huffman_reader.h"
#include "jpeg/decode/scan.h"

namespace ZQJPEG::Impl {

class JPEGStreamReader;

struct MetaDataSegment {
  uint8_t marker = 0;
  Buffer<uint8_t> payload;
};

/// Reads and checks the marker segments of a stream, and keeps the tables that they define.
class MarkerParser {
 public:
  explicit MarkerParser(JPEGStreamReader& source);

  /// Reads up to the data of the next scan; gives nothing at the end of the picture. The scan's tables hold until
  /// the next call.
  std::optional<Scan> ReadNextScan();

  /// These are known once the first scan has been found.
  const Frame& GetFrame() const { return fFrame; }
  bool IsProgressive() const { return fIsProgressive; }
  ColorTransform GetColorTransform() const;
  const Buffer<MetaDataSegment>& MetaData() const { return fMetaData; }

  /// The table that held when the component's first scan began; nothing before that.
  const std::optional<QuantValues>& QuantValuesOf(uint32_t component) const { return fComponentQuant[component]; }

 private:
  class Payload;
  using HuffmanSlots = std::array<std::optional<HuffmanDecodeTable>, kTableSlots>;

  uint32_t ReadPayloadLength();
  Payload ReadPayload();
  void ReadMetaData(uint8_t marker);
  void ParseFrame(Payload payload, bool isProgressive);
  void ParseQuantTables(Payload payload);
  void ParseHuffmanTables(Payload payload);
  Scan ParseScan(Payload payload);
  void SetProgression(Scan& scan, uint32_t first, uint32_t last, uint32_t previousBit, uint32_t bit) const;
  void SetGeometry(Scan& scan) const;
  void NoteScanned(const Scan& scan);

  JPEGStreamReader& fSource;
  Buffer<uint8_t> fPayload;
  bool fHasStarted = false;
  uint32_t fScanCount = 0;

  Frame fFrame;
  bool fIsProgressive = false;
  uint32_t fRestartInterval = 0;
  std::optional<uint8_t> fTransformByte;
  Buffer<MetaDataSegment> fMetaData;

  std::array<std::optional<QuantValues>, kTableSlots> fQuantSlots;
  std::array<std::optional<QuantValues>, kMaxComponents> fComponentQuant;
  HuffmanSlots fDCSlots;
  HuffmanSlots fACSlots;
};

}  // namespace ZQJPEG::Impl
