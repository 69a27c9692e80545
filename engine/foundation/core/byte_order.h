#pragma once

#include <bit>
#include <cstdint>
#include <cstring>
#include <span>
#include <string_view>

static_assert(std::endian::native == std::endian::little, "The engine assumes a little-endian processor");

/// An integer or a floating-point number with its bytes in the opposite order.
template <class T>
constexpr T ByteSwap(T value) {
  if constexpr (sizeof(T) == 1) {
    return value;
  } else if constexpr (sizeof(T) == 2) {
    return std::bit_cast<T>(__builtin_bswap16(std::bit_cast<uint16_t>(value)));
  } else if constexpr (sizeof(T) == 4) {
    return std::bit_cast<T>(__builtin_bswap32(std::bit_cast<uint32_t>(value)));
  } else {
    return std::bit_cast<T>(__builtin_bswap64(std::bit_cast<uint64_t>(value)));
  }
}

// Unaligned access to memory whose size the caller has already checked.

template <class T>
T LoadLittleEndian(const void* bytes) {
  T value;
  std::memcpy(&value, bytes, sizeof value);
  return value;
}

template <class T>
T LoadBigEndian(const void* bytes) {
  return ByteSwap(LoadLittleEndian<T>(bytes));
}

template <class T>
void StoreLittleEndian(void* bytes, T value) {
  std::memcpy(bytes, &value, sizeof value);
}

template <class T>
void StoreBigEndian(void* bytes, T value) {
  StoreLittleEndian(bytes, ByteSwap(value));
}

/// A four-character signature as the number that a big-endian read of it gives.
constexpr uint32_t FourCC(const char (&text)[5]) {
  uint32_t code = 0;
  for (int i = 0; i < 4; ++i) code = code << 8 | static_cast<uint8_t>(text[i]);
  return code;
}

inline std::span<const uint8_t> AsBytes(std::string_view text) {
  return {reinterpret_cast<const uint8_t*>(text.data()), text.size()};
}

inline std::string_view AsText(std::span<const uint8_t> bytes) {
  return {reinterpret_cast<const char*>(bytes.data()), bytes.size()};
}
