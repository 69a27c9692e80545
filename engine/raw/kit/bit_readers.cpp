#include "raw/kit/bit_readers.h"

#include <algorithm>

void RotatedBlockBitReader::Refill() {
  // The block's first kRotation bytes of data go to its end, behind the chunk that the rest ends with.
  const auto copy = [&](size_t from, size_t to, size_t count) {
    const size_t held = from < fBytes.size() ? std::min(count, fBytes.size() - from) : 0;
    if (held != 0) std::copy_n(fBytes.begin() + ptrdiff_t(from), held, fBlock.begin() + ptrdiff_t(to));
    std::fill_n(fBlock.begin() + ptrdiff_t(to + held), count - held, uint8_t{0});
  };
  constexpr size_t kTail = kRotation + kChunkBytes;
  copy(fNext, kTail, kBlockBytes - kTail);
  copy(fNext + kBlockBytes - kTail, 0, kTail);
  if (fNext + kBlockBytes > fBytes.size()) fOverrun = true;
  fNext += kBlockBytes;
}
