#include "foundation/core/fingerprint.h"

#include <algorithm>
#include <bit>
#include <cstring>

#include "foundation/core/byte_order.h"
#include "foundation/core/clones.h"
#include "foundation/core/errors.h"
#include "foundation/text/ascii.h"
#include "foundation/text/numbers.h"

namespace {

// The whole part of 2^32 |sin(i + 1)|.
constexpr uint32_t kSines[64] = {
    0xD76AA478, 0xE8C7B756, 0x242070DB, 0xC1BDCEEE, 0xF57C0FAF, 0x4787C62A, 0xA8304613, 0xFD469501,
    0x698098D8, 0x8B44F7AF, 0xFFFF5BB1, 0x895CD7BE, 0x6B901122, 0xFD987193, 0xA679438E, 0x49B40821,
    0xF61E2562, 0xC040B340, 0x265E5A51, 0xE9B6C7AA, 0xD62F105D, 0x02441453, 0xD8A1E681, 0xE7D3FBC8,
    0x21E1CDE6, 0xC33707D6, 0xF4D50D87, 0x455A14ED, 0xA9E3E905, 0xFCEFA3F8, 0x676F02D9, 0x8D2A4C8A,
    0xFFFA3942, 0x8771F681, 0x6D9D6122, 0xFDE5380C, 0xA4BEEA44, 0x4BDECFA9, 0xF6BB4B60, 0xBEBFBC70,
    0x289B7EC6, 0xEAA127FA, 0xD4EF3085, 0x04881D05, 0xD9D4D039, 0xE6DB99E5, 0x1FA27CF8, 0xC4AC5665,
    0xF4292244, 0x432AFF97, 0xAB9423A7, 0xFC93A039, 0x655B59C3, 0x8F0CCC92, 0xFFEFF47D, 0x85845DD1,
    0x6FA87E4F, 0xFE2CE6E0, 0xA3014314, 0x4E0811A1, 0xF7537E82, 0xBD3AF235, 0x2AD7D2BB, 0xEB86D391,
};

constexpr int kRotations[4][4] = {{7, 12, 17, 22}, {5, 9, 14, 20}, {4, 11, 16, 23}, {6, 10, 15, 21}};

/// `Word` is uint32_t for one digest, or the same word of many digests side by side, which is taken by reference alone,
/// as passing it by value would depend on the vector registers of the processor.
template <class Word>
[[gnu::always_inline]] inline void AddRotatedLeft(Word& sum, const Word& word, int bits) {
  sum += (word << bits) | (word >> (32 - bits));
}

/// Each step waits for the one before it through `b`, so the mixing functions are arranged to bring `b` in last.
template <int kRound, class Word>
[[gnu::always_inline]] inline void RunRound(const Word* words, Word& a, Word& b, Word& c, Word& d) {
#pragma GCC unroll 16
  for (int i = 0; i < 16; ++i) {
    const int indices[4] = {i, 5 * i + 1, 3 * i + 5, 7 * i};
    Word sum = a + kSines[16 * kRound + i] + words[indices[kRound] % 16];
    if constexpr (kRound == 0) sum += d ^ (b & (c ^ d));
    if constexpr (kRound == 1) sum = sum + (c & ~d) + (b & d);
    if constexpr (kRound == 2) sum += b ^ (c ^ d);
    if constexpr (kRound == 3) sum += c ^ (b | ~d);
    a = d;
    d = c;
    c = b;
    AddRotatedLeft(b, sum, kRotations[kRound][i % 4]);
  }
}

/// The 16 words of a block into the state.
template <class Word>
[[gnu::always_inline]] inline void DigestBlock(const Word* words, Word& a, Word& b, Word& c, Word& d) {
  const Word a0 = a, b0 = b, c0 = c, d0 = d;
  RunRound<0>(words, a, b, c, d);
  RunRound<1>(words, a, b, c, d);
  RunRound<2>(words, a, b, c, d);
  RunRound<3>(words, a, b, c, d);
  a += a0;
  b += b0;
  c += c0;
  d += d0;
}

void DigestBlocks(std::array<uint32_t, 4>& state, const uint8_t* block, size_t blockCount) {
  auto [a, b, c, d] = state;
  for (; blockCount > 0; --blockCount, block += 64) {
    uint32_t words[16];
    for (size_t word = 0; word < 16; ++word) words[word] = LoadLittleEndian<uint32_t>(block + 4 * word);
    DigestBlock(words, a, b, c, d);
  }
  state = {a, b, c, d};
}

/// One 32-bit word of each of sixteen digests: two vector registers of AVX2, four of SSE2. Each step waits for the one
/// before it, and the steps of the registers, which do not wait for one another, fill that time: eight digests at
/// once ran at 2.3 GB/s on one core, sixteen at 3.1, one after another at 0.67.
constexpr size_t kLanes = 16;
using Lanes [[gnu::vector_size(kLanes * sizeof(uint32_t))]] = uint32_t;

/// The blocks of sixteen runs at once, `blockCount` of each, from `starts`.
AVX2_CLONES
void DigestBlocksInLanes(std::array<Lanes, 4>& state, const std::array<const uint8_t*, kLanes>& starts,
                         size_t blockCount) {
  auto [a, b, c, d] = state;
  for (size_t block = 0; block < blockCount; ++block) {
    // Word w of every run's block side by side, as the steps take them.
    alignas(sizeof(Lanes)) uint32_t columns[16][kLanes];
    for (size_t lane = 0; lane < kLanes; ++lane) {
      const uint8_t* const words = starts[lane] + 64 * block;
      for (size_t word = 0; word < 16; ++word) columns[word][lane] = LoadLittleEndian<uint32_t>(words + 4 * word);
    }
    Lanes rows[16];
    std::memcpy(rows, columns, sizeof rows);
    DigestBlock(rows, a, b, c, d);
  }
  state = {a, b, c, d};
}

/// Up to sixteen runs of one length; the lanes beyond them repeat the first.
void FingerprintsInLanes(std::span<const std::span<const uint8_t>> runs, dng_fingerprint* digests) {
  constexpr size_t kBlockSize = 64;
  const size_t length = runs.front().size();
  std::array<const uint8_t*, kLanes> starts;
  for (size_t lane = 0; lane < kLanes; ++lane) starts[lane] = runs[lane < runs.size() ? lane : 0].data();
  std::array<Lanes, 4> state = {Lanes{} + 0x67452301, Lanes{} + 0xEFCDAB89, Lanes{} + 0x98BADCFE, Lanes{} + 0x10325476};
  DigestBlocksInLanes(state, starts, length / kBlockSize);

  // The bytes after the whole blocks, the padding and the length in bits, as dng_md5_printer::Result adds them.
  const size_t rest = length % kBlockSize;
  const size_t tailBlocks = rest + 1 + sizeof(uint64_t) > kBlockSize ? 2 : 1;
  std::array<std::array<uint8_t, 2 * kBlockSize>, kLanes> tails{};
  for (size_t lane = 0; lane < kLanes; ++lane) {
    std::memcpy(tails[lane].data(), starts[lane] + length - rest, rest);
    tails[lane][rest] = 0x80;
    StoreLittleEndian(&tails[lane][tailBlocks * kBlockSize - sizeof(uint64_t)], uint64_t{length} * 8);
    starts[lane] = tails[lane].data();
  }
  DigestBlocksInLanes(state, starts, tailBlocks);

  for (size_t lane = 0; lane < runs.size(); ++lane) {
    const std::array<uint32_t, 4> words = {state[0][lane], state[1][lane], state[2][lane], state[3][lane]};
    digests[lane] = std::bit_cast<dng_fingerprint>(words);
  }
}

}  // namespace

uint32_t dng_fingerprint::Collapse32() const {
  uint32_t folded = 0;
  for (size_t i = 0; i < data.size(); i += 4) folded ^= LoadBigEndian<uint32_t>(&data[i]);
  return folded;
}

std::string dng_fingerprint::ToUtf8HexString() const {
  return FormatHex(LoadBigEndian<uint64_t>(&data[0]), 16) + FormatHex(LoadBigEndian<uint64_t>(&data[8]), 16);
}

std::optional<dng_fingerprint> dng_fingerprint::FromUtf8HexString(std::string_view text) {
  dng_fingerprint result;
  if (text.size() < 2 * result.data.size()) return std::nullopt;
  for (size_t i = 0; i < result.data.size(); ++i) {
    const auto high = HexDigitValue(text[2 * i]);
    const auto low = HexDigitValue(text[2 * i + 1]);
    if (!high || !low) return std::nullopt;
    result.data[i] = *high << 4 | *low;
  }
  return result;
}

void dng_md5_printer::Process(const void* data, size_t count) {
  if (fFinished || count == 0) return;
  auto* bytes = static_cast<const uint8_t*>(data);
  const size_t pending = fByteCount % kBlockSize;
  fByteCount += count;

  if (pending > 0) {
    const size_t taken = std::min(count, kBlockSize - pending);
    std::memcpy(&fPending[pending], bytes, taken);
    if (pending + taken < kBlockSize) return;
    DigestBlocks(fState, fPending.data(), 1);
    bytes += taken;
    count -= taken;
  }
  DigestBlocks(fState, bytes, count / kBlockSize);
  std::memcpy(fPending.data(), bytes + count - count % kBlockSize, count % kBlockSize);
}

void dng_md5_printer::ProcessReal64AsText(double value) { Process(FormatFixed(value, 9)); }

dng_fingerprint dng_md5_printer::Result() {
  if (!fFinished) {
    // The padding leaves just enough room in the last block for the length.
    constexpr uint8_t kPadding[kBlockSize] = {0x80};
    const uint64_t bitCount = fByteCount * 8;
    Process(kPadding, kBlockSize - (fByteCount + sizeof bitCount) % kBlockSize);
    ProcessValues(bitCount);
    fFinished = true;
  }
  return std::bit_cast<dng_fingerprint>(fState);
}

dng_fingerprint FingerprintOf(std::span<const uint8_t> bytes) {
  dng_md5_printer printer;
  printer.Process(bytes);
  return printer.Result();
}

void FingerprintsOf(std::span<const std::span<const uint8_t>> runs, std::span<dng_fingerprint> digests) {
  Require(digests.size() == runs.size(), "A digest for each run");
  for (size_t first = 0; first < runs.size();) {
    size_t end = first + 1;
    while (end < runs.size() && end - first < kLanes && runs[end].size() == runs[first].size()) ++end;
    if (end - first == 1) {
      digests[first] = FingerprintOf(runs[first]);
    } else {
      FingerprintsInLanes(runs.subspan(first, end - first), &digests[first]);
    }
    first = end;
  }
}
