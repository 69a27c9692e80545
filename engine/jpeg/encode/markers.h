#pragma once

#include <cstdint>
#include <span>

#include "jpeg/common/frame.h"

namespace ZQJPEG::Impl {

class JPEGOutputStream;
class JPEGQuantTable;
struct HuffmanTables;

struct ScanComponent {
  uint8_t id = 0;
  uint8_t dcSlot = 0;
  uint8_t acSlot = 0;
};

/// Which coefficients a scan carries, and which of their bits.
struct ScanBand {
  uint8_t first = 0;  ///< Zigzag positions, both included.
  uint8_t last = kBlockSize - 1;
  uint8_t previousBit = 0;  ///< 0 for the band's first scan, else one above `bit`.
  uint8_t bit = 0;          ///< The lowest bit that the scan gives.
};

void WriteAPP14(JPEGOutputStream& stream, ColorTransform transform);
void WriteDQT(JPEGOutputStream& stream, std::span<const JPEGQuantTable> tables);
void WriteDRI(JPEGOutputStream& stream, uint32_t interval);
void WriteSOF(JPEGOutputStream& stream, Marker marker, const Frame& frame);
void WriteDHT(JPEGOutputStream& stream, const HuffmanTables& tables);
void WriteSOS(JPEGOutputStream& stream, std::span<const ScanComponent> components, ScanBand band = {});

}  // namespace ZQJPEG::Impl
