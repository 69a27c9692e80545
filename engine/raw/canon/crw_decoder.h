#pragma once

// The sample codings of the cameras that write CIFF files.

#include <cstdint>
#include <memory>
#include <span>

class dng_host;

/// The three pairs of Huffman tables of the compressed coding; a file names its pair.
inline constexpr uint32_t kCanonTableCount = 3;

/// Decodes blocks of 64 differences, as many as `samples` holds, from `data` (the coded bytes up to the end of the raw
/// data). Each row of `rowWidth` samples restarts two running sums, one for even and one for odd samples. Raises
/// kErrorEndOfFile when the data end first, and kErrorBadFormat for a code that the tables lack.
void DecodeCanonCompressed(dng_host& host, std::span<const uint8_t> data, uint32_t table, uint32_t rowWidth,
                           std::span<uint16_t> samples);

/// The same in turn, as many samples at a time as the caller takes, so that rows can be put as they are decoded; the
/// data must outlive it.
class CanonCompressedDecoder {
 public:
  CanonCompressedDecoder(std::span<const uint8_t> data, uint32_t table, uint32_t rowWidth);
  ~CanonCompressedDecoder();

  /// The next `samples.size()` samples.
  void Decode(dng_host& host, std::span<uint16_t> samples);

 private:
  struct State;
  std::unique_ptr<State> fState;
};

/// Appends two low bits to every sample: each byte holds those of four samples, the first in its lowest bits.
/// `first` is the index of the first of `samples` among all that `lowBits` covers.
void AddCanonLowBits(std::span<const uint8_t> lowBits, std::span<uint16_t> samples, uint64_t first = 0);

/// The two 10-bit packings of ten bytes for eight samples. The first keeps the low bits of four samples in byte 1 and
/// of four more in byte 9; the second is a plain bit string with the bytes of each pair swapped.
enum class CanonPacking { kLowBitBytes, kSwappedPairs };

inline constexpr uint32_t kCanonPackedGroupBytes = 10;
inline constexpr uint32_t kCanonPackedGroupSamples = 8;

/// Unpacks one row; `bytes` holds `samples.size() / 8` groups.
void UnpackCanon10(CanonPacking packing, std::span<const uint8_t> bytes, std::span<uint16_t> samples);

namespace ZQJPEG {
struct HuffmanRecord;
}

/// A table as a DHT segment would hold it; for writing test files.
const ZQJPEG::HuffmanRecord& CanonHuffmanRecord(uint32_t table, bool firstDifference);
