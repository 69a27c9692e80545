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
  // A window holds nothing before its first position, which a buffer that begins at a block may cover: as a window's
  // own buffer, those bytes stay zero.
  if (const uint64_t start = fWrapped.FirstPosition(); offset < start) {
    const size_t before = std::min<uint64_t>(bytes.size(), start - offset);
    std::fill_n(bytes.begin(), before, 0);
    bytes = bytes.subspan(before);
    offset = start;
    if (bytes.empty()) return;
  }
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

dng_sub_stream SwappedWordsWindow(dng_stream& stream, uint64_t offset, uint64_t count) {
  const uint64_t length = stream.Length();
  RequireFormat(offset <= length && count <= length - offset, "The data run past the end of the file");
  const uint64_t first = offset / kWord * kWord;
  const uint64_t end = std::min((offset + count + kWord - 1) / kWord * kWord, length);
  return stream.Window(first, end - first);
}
