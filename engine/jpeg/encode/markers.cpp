/*
 * Serialises the header segments of a JPEG file into a JPEGOutputStream. A segment's length goes
 * out before its content and is not patched later, so each writer computes the exact payload size
 * first and must then write just that many bytes. WriteDHT therefore walks the tables twice with
 * the same visitor, once to add up sizes and once to write.
 */
#include "jpeg/encode/markers.h"

#include "jpeg/encode/huffman_table.h"
#include "jpeg/encode/output_stream.h"
#include "jpeg/encode/quant_table.h"

namespace ZQJPEG::Impl {
namespace {

// `low` must be below 16, or it spills into the high half: Nibbles(2, 1) is 0x21.
uint8_t Nibbles(uint32_t high, uint32_t low) { return uint8_t(high << 4 | low); }

/// Calls visit(class and slot, record) for the DC tables in use, then for the AC tables.
void ForEachInUse(const HuffmanTables& tables, auto&& visit) {
  for (const bool isAC : {false, true}) {
    for (uint32_t slot = 0; slot < kTableSlots; ++slot) {
      const JPEGHuffmanTable& table = (isAC ? tables.ac : tables.dc)[slot];
      if (table.fInUse) visit(Nibbles(isAC, slot), table.Record());
    }
  }
}

}  // namespace

void WriteAPP14(JPEGOutputStream& stream, ColorTransform transform) {
  constexpr std::array<uint8_t, 6> kVersionAndFlags = {0x00, 0x64, 0xC0, 0x00, 0x00, 0x00};
  // The transform byte comes last, at kColorTransformOffset, so the payload is one byte longer
  // than that offset.
  stream.BeginSegment(kMarkerAPP14, kColorTransformOffset + 1);
  for (const char letter : kColorTransformIdentifier) stream.WriteByte(uint8_t(letter));
  stream.WriteBytes(kVersionAndFlags);
  stream.WriteByte(uint8_t(transform));
}

void WriteDQT(JPEGOutputStream& stream, std::span<const JPEGQuantTable> tables) {
  // The slot byte leaves its high nibble 0, which declares 8-bit values, so no quantiser value may
  // exceed 255. Two tables take 2 * 65 = 130 bytes.
  stream.BeginSegment(kMarkerDQT, tables.size() * (1 + kBlockSize));
  for (uint8_t slot = 0; const JPEGQuantTable& table : tables) {
    stream.WriteByte(slot++);
    for (const uint8_t place : kZigzag) stream.WriteByte(uint8_t(table.Values()[place]));
  }
}

void WriteDRI(JPEGOutputStream& stream, uint32_t interval) {
  stream.BeginSegment(kMarkerDRI, sizeof(uint16_t));
  stream.WriteWord(interval);
}

void WriteSOF(JPEGOutputStream& stream, Marker marker, const Frame& frame) {
  constexpr uint8_t kPrecision = 8;
  // Precision, height, width and count take 6 bytes; three components make it 15.
  stream.BeginSegment(marker, 6 + 3 * frame.componentCount);
  stream.WriteByte(kPrecision);
  stream.WriteWord(frame.height);
  stream.WriteWord(frame.width);
  stream.WriteByte(uint8_t(frame.componentCount));
  for (const Component& component : frame.Components()) {
    stream.WriteBytes(std::array{component.id, Nibbles(component.h, component.v), component.quantTable});
  }
}

void WriteDHT(JPEGOutputStream& stream, const HuffmanTables& tables) {
  size_t length = 0;
  ForEachInUse(tables,
               [&](uint8_t, const HuffmanRecord& record) { length += 1 + kMaxCodeLength + record.CodeCount(); });
  stream.BeginSegment(kMarkerDHT, length);
  ForEachInUse(tables, [&](uint8_t classAndSlot, const HuffmanRecord& record) {
    stream.WriteByte(classAndSlot);
    stream.WriteBytes(record.counts);
    stream.WriteBytes(std::span(record.values).first(record.CodeCount()));
  });
}

void WriteSOS(JPEGOutputStream& stream, std::span<const ScanComponent> components, ScanBand band) {
  // The component count and the three band bytes make up the 4.
  stream.BeginSegment(kMarkerSOS, 4 + 2 * components.size());
  stream.WriteByte(uint8_t(components.size()));
  for (const ScanComponent& component : components) {
    stream.WriteBytes(std::array{component.id, Nibbles(component.dcSlot, component.acSlot)});
  }
  stream.WriteBytes(std::array{band.first, band.last, Nibbles(band.previousBit, band.bit)});
}

}  // namespace ZQJPEG::Impl
