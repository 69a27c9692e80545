#pragma once

#include <cstdint>

/// The type of one sample. The values are TIFF's field-type codes.
enum class PixelType : uint32_t {
  kUint8 = 1,
  kUint16 = 3,
  kUint32 = 4,
  kInt8 = 6,
  kNone = 7,
  kInt16 = 8,  ///< The unsigned level with its top bit flipped: black is -32768.
  kInt32 = 9,
  kFloat = 11,  ///< 1.0 is white.
  kDouble = 12,
};

/// The bit that tells a `kInt16` sample from the `kUint16` sample of the same level.
inline constexpr uint16_t kSignBit16 = 0x8000;

/// Bytes per sample; 0 for `kNone`.
constexpr uint32_t PixelSize(PixelType type) {
  switch (type) {
    case PixelType::kUint8:
    case PixelType::kInt8: return 1;
    case PixelType::kUint16:
    case PixelType::kInt16: return 2;
    case PixelType::kUint32:
    case PixelType::kInt32:
    case PixelType::kFloat: return 4;
    case PixelType::kDouble: return 8;
    default: return 0;
  }
}

/// The largest code value of an integer type; 0 for the others.
constexpr uint32_t PixelRange(PixelType type) {
  switch (type) {
    case PixelType::kUint8:
    case PixelType::kInt8: return UINT8_MAX;
    case PixelType::kUint16:
    case PixelType::kInt16: return UINT16_MAX;
    case PixelType::kUint32:
    case PixelType::kInt32: return UINT32_MAX;
    default: return 0;
  }
}
