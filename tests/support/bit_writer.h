#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace test {

/// Bit fields packed most significant bit first, as the raw decoders read them.
class BitWriter {
 public:
  enum class Stuffing {
    kNone,
    kZeroAfterFF,  ///< A zero byte after every 0xFF, as in a JPEG scan.
  };

  explicit BitWriter(Stuffing stuffing = Stuffing::kNone) : fStuffing(stuffing) {}

  /// The low `count` bits of `value`, most significant first; a count above 32 writes zeros before them.
  void Put(uint32_t value, uint32_t count);
  /// The bits of `from` from bit `begin` up to bit `end`, counted from the first byte's highest bit.
  void Copy(const std::vector<uint8_t>& from, uint64_t begin, uint64_t end);
  /// Bits of the byte in progress.
  uint32_t PendingBits() const { return fPending; }
  uint64_t WrittenBits() const { return fWritten; }
  /// Writes `fill` (0 or 1) until the bits written are a multiple of `multiple`.
  void PadTo(uint32_t multiple, uint32_t fill = 0);
  /// The bytes, the last one filled with zeros, then `slack` zero bytes for a decoder that reads ahead of the
  /// last code.
  std::vector<uint8_t> Finish(size_t slack = 0);
  /// The bits filled with zeros to whole 32-bit words, each stored low byte first; for a writer without stuffing.
  std::vector<uint8_t> FinishLittleEndianWords();

 private:
  void Bit(uint32_t bit);
  void Flush();  ///< The byte in progress, which is whole.

  std::vector<uint8_t> fBytes;
  Stuffing fStuffing;
  uint64_t fWritten = 0;
  uint8_t fByte = 0;
  uint32_t fPending = 0;
};

}  // namespace test
