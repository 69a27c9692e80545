#include "raw/fujifilm/swap_stream.h"

#include <algorithm>
#include <array>

#include "foundation/core/errors.h"

namespace {

constexpr uint64_t kWord = 4;

}  // namespace

swap_buffer_stream::swap_buffer_stream(dng_stream& wrapped)
    : dng_stream(nullptr, kSmallBufferSize), fWrapped(wrapped) {}

uint64_t swap_buffer_stream::DoGetLength() { return fWrapped.Length(); }

void swap_buffer_stream::DoRead(std::span<uint8_t> bytes, uint64_t offset) {
  if (bytes.empty()) return;
  if (offset % kWord != 0 && offset < kWord) ThrowProgramError("not enough room to read back.");
  const uint64_t first = offset / kWord * kWord;
  const uint64_t end = offset + bytes.size();
  const uint64_t last = (end + kWord - 1) / kWord * kWord;
  if (last > fWrapped.Length()) ThrowDngError(kErrorEndOfFile);
  // The wrapped stream is this one's storage, read where this one is. Word by word, so that no buffer larger than a
  // word is needed whatever the count.
  fWrapped.SetReadPosition(first);
  uint64_t placed = 0;
  for (uint64_t word = first; word < last; word += kWord) {
    std::array<uint8_t, kWord> swapped;
    fWrapped.Get(swapped.data(), kWord);
    std::ranges::reverse(swapped);
    const uint64_t from = std::max(word, offset);
    const uint64_t to = std::min(word + kWord, end);
    std::copy(swapped.begin() + (from - word), swapped.begin() + (to - word), bytes.begin() + (from - offset));
    placed += to - from;
  }
  if (placed != bytes.size()) ThrowProgramError("Wrong number of bytes swapped.");
}
