#pragma once

// The big-endian bytes of which profiles are made.

#include <algorithm>
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "color/core/result.h"
#include "foundation/core/scalar.h"

/// 1.0 as an s15Fixed16 number.
constexpr int32_t kFixedOne = 65536;

/// Reads from bytes that belong to someone else. Going past their end raises `overrun` and leaves the position alone.
class HuxStream {
 public:
  explicit HuxStream(std::span<const uint8_t> bytes, HuxResult overrun = HuxResult::kEndOfStream)
      : fBytes(bytes), fOverrun(overrun) {}

  uint64_t Position() const { return fPosition; }
  uint64_t BytesLeft() const { return fBytes.size() - fPosition; }

  void Seek(uint64_t position) {
    HuxRequire(position <= fBytes.size(), fOverrun);
    fPosition = position;
  }
  void Skip(uint64_t count) { ReadBytes(count); }

  std::span<const uint8_t> ReadBytes(uint64_t count) {
    HuxRequire(count <= BytesLeft(), fOverrun);
    fPosition += count;
    return fBytes.subspan(fPosition - count, count);
  }

  /// An integer, an enumeration or a float.
  template <class T>
  T Read() {
    return LoadBigEndian<T>(ReadBytes(sizeof(T)).data());
  }

  /// The count is checked before anything is allocated.
  template <class T>
  std::vector<T> ReadArray(uint64_t count) {
    HuxRequire(count <= BytesLeft() / sizeof(T), fOverrun);
    const uint8_t* bytes = ReadBytes(count * sizeof(T)).data();
    std::vector<T> values(count);
    for (size_t i = 0; i < count; ++i) values[i] = LoadBigEndian<T>(bytes + i * sizeof(T));
    return values;
  }

  double ReadFixed() { return static_cast<double>(Read<int32_t>()) / kFixedOne; }

 private:
  std::span<const uint8_t> fBytes;
  HuxResult fOverrun;
  uint64_t fPosition = 0;
};

/// Writes to bytes of its own, which grow.
class HuxWriteStream {
 public:
  const std::vector<uint8_t>& Bytes() const { return fBytes; }

  /// Each value at its own width.
  template <class... T>
  void Write(T... values) {
    (StoreBigEndian(Grow(sizeof values), values), ...);
  }

  void WriteFixed(double value) { Write(RoundTo<int32_t>(value * kFixedOne)); }
  void WriteBytes(std::span<const uint8_t> bytes) { std::ranges::copy(bytes, Grow(bytes.size())); }
  void WriteZeros(size_t count) { Grow(count); }
  void PadToMultipleOf4() { WriteZeros(-fBytes.size() % 4); }

 private:
  uint8_t* Grow(size_t count) {
    fBytes.resize(fBytes.size() + count);
    return fBytes.data() + fBytes.size() - count;
  }

  std::vector<uint8_t> fBytes;
};
