/*
 * SonyDecryptInit fills 127 words of the pad and sets the counter, so it must run first;
 * SonyDecryptWords then carries the counter on from call to call.
 */
#include "raw/sony/cipher.h"

namespace {

constexpr uint32_t kMultiplier = 48828125;
constexpr uint32_t kSeedWords = 4;
constexpr uint32_t kPadWords = 127;

}  // namespace

void SonyDecryptInit(SonyDecryptPad& pad, uint32_t key) {
  auto& p = pad.fWords;
  for (uint32_t i = 0; i < kSeedWords; ++i) {
    key = key * kMultiplier + 1;
    p[i] = key;
  }
  p[3] = p[3] << 1 | (p[0] ^ p[2]) >> 31;
  for (uint32_t i = kSeedWords; i < kPadWords; ++i) p[i] = (p[i - 4] ^ p[i - 2]) << 1 | (p[i - 3] ^ p[i - 1]) >> 31;
  pad.fNext = kPadWords;
}

void SonyDecryptWords(SonyDecryptPad& pad, std::span<uint8_t> bytes) {
  auto& p = pad.fWords;
  for (size_t at = 0; at + 4 <= bytes.size(); at += 4) {
    const uint32_t n = pad.fNext;
    // The mask makes a ring of the 128 words: these two were made 127 and 63 steps before word n.
    const uint32_t stream = p[(n + 1) & 127] ^ p[(n + 65) & 127];
    p[n & 127] = stream;
    pad.fNext = n + 1;
    for (uint32_t b = 0; b < 4; ++b) bytes[at + b] ^= static_cast<uint8_t>(stream >> (24 - 8 * b));
  }
}
