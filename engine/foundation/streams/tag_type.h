#pragma once

#include <cstdint>

/// The field types of TIFF. Files may hold any number here, so functions take the type as a plain integer.
enum TagType : uint16_t {
  kTypeByte = 1,
  kTypeAscii = 2,
  kTypeShort = 3,
  kTypeLong = 4,
  kTypeRational = 5,
  kTypeSByte = 6,
  kTypeUndefined = 7,
  kTypeSShort = 8,
  kTypeSLong = 9,
  kTypeSRational = 10,
  kTypeFloat = 11,
  kTypeDouble = 12,
  kTypeIFD = 13,
  kTypeUnicode = 14,
  kTypeComplex = 15,
};

/// Bytes per value; 0 for an unknown type.
constexpr uint32_t TagTypeSize(uint32_t type) {
  constexpr uint8_t kSizes[] = {0, 1, 1, 2, 4, 8, 1, 1, 2, 4, 8, 4, 8, 4, 2, 8};
  return type < sizeof kSizes ? kSizes[type] : 0;
}
