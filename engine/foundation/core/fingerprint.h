#pragma once

#include <array>
#include <compare>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>

/// The identity of some content: its MD5 digest. All zero means none.
struct dng_fingerprint {
  std::array<uint8_t, 16> data{};

  bool IsNull() const { return *this == dng_fingerprint(); }
  bool IsValid() const { return !IsNull(); }
  void Clear() { data = {}; }

  /// The exclusive-or of the four big-endian words, for hash buckets.
  uint32_t Collapse32() const;

  /// 32 upper-case hexadecimal digits.
  std::string ToUtf8HexString() const;
  /// Reads the first 32 characters, in either case; nothing unless all of them are hexadecimal digits.
  static std::optional<dng_fingerprint> FromUtf8HexString(std::string_view text);

  auto operator<=>(const dng_fingerprint&) const = default;
};

template <>
struct std::hash<dng_fingerprint> {
  size_t operator()(const dng_fingerprint& fingerprint) const { return fingerprint.Collapse32(); }
};

/// MD5 (RFC 1321) of the bytes fed in.
class dng_md5_printer {
 public:
  void Process(const void* data, size_t count);
  void Process(std::span<const uint8_t> bytes) { Process(bytes.data(), bytes.size()); }
  void Process(std::string_view text) { Process(text.data(), text.size()); }
  void Process(const dng_fingerprint& fingerprint) { Process(fingerprint.data); }

  /// Feeds each number at its own width, little-endian.
  template <class... T>
    requires(... && (std::is_arithmetic_v<T> || std::is_enum_v<T>))
  void ProcessValues(T... values) {
    (Process(&values, sizeof values), ...);
  }

  /// Feeds the number with nine decimals, so that the digest survives its being stored as text.
  void ProcessReal64AsText(double value);

  /// The first call finishes the digest; whatever is fed in afterwards is ignored.
  dng_fingerprint Result();

 private:
  static constexpr size_t kBlockSize = 64;

  std::array<uint32_t, 4> fState = {0x67452301, 0xEFCDAB89, 0x98BADCFE, 0x10325476};
  uint64_t fByteCount = 0;
  std::array<uint8_t, kBlockSize> fPending{};
  bool fFinished = false;
};

dng_fingerprint FingerprintOf(std::span<const uint8_t> bytes);
/// The MD5 of each run, as FingerprintOf gives it. Neighbouring runs of one length, such as the parts of a file, go
/// through the lanes of the processor's vectors sixteen at a time, several times as fast as one after another.
void FingerprintsOf(std::span<const std::span<const uint8_t>> runs, std::span<dng_fingerprint> digests);
