#include "negative/codecs/byte_stuffing.h"

#include <algorithm>
#include <cstring>
#include <optional>
#include <vector>

#include "foundation/host/host.h"
#include "foundation/host/parallel_for.h"
#include "jpeg/common/format.h"

namespace {

using ZQJPEG::kMarkerPrefix;

const uint8_t* NextPrefix(const uint8_t* from, const uint8_t* end) {
  const auto* prefix = static_cast<const uint8_t*>(std::memchr(from, kMarkerPrefix, end - from));
  return prefix ? prefix : end;
}

/// A part of the bytes, as the search finds it.
struct Part {
  size_t fBegin = 0;
  size_t fEnd = 0;                ///< Before the marker, where the part holds the first one.
  bool fSkipsFirst = false;       ///< Whether its first byte is the zero after the last byte of the part before.
  size_t fStuffed = 0;            ///< Zeros after a 0xFF that it holds.
  std::optional<size_t> fMarker;  ///< Where the first marker in it begins.
  size_t fTo = 0;                 ///< Where its bytes go.
  std::vector<uint8_t> fTail;     ///< Its bytes that the next part's move covers, kept before the moves.
};

/// Counts the zeros after a 0xFF from the part's start, up to the first marker, which may begin at its last byte.
void Search(const uint8_t* bytes, size_t count, Part& part) {
  part.fSkipsFirst = part.fBegin > 0 && bytes[part.fBegin - 1] == kMarkerPrefix && bytes[part.fBegin] == 0;
  part.fStuffed = part.fSkipsFirst ? 1 : 0;
  const uint8_t* const end = bytes + part.fEnd;
  for (const uint8_t* at = NextPrefix(bytes + part.fBegin + part.fStuffed, end); at != end; at = NextPrefix(at, end)) {
    const size_t index = at - bytes;
    // A 0xFF that ends the bytes stands as it is.
    if (index + 1 == count) break;
    if (bytes[index + 1] != 0) {
      part.fMarker = index;
      part.fEnd = index;
      return;
    }
    // The zero after the last byte is the next part's.
    if (index + 1 < part.fEnd) ++part.fStuffed;
    at = std::min(at + 2, end);
  }
}

/// Copies the bytes without the zero after each 0xFF, toward their start; `skipZero` carries such a zero from one run
/// to the next.
uint8_t* CopyUnstuffed(const uint8_t* from, const uint8_t* end, uint8_t* to, bool& skipZero) {
  if (skipZero && from < end) {
    ++from;
    skipZero = false;
  }
  while (from < end) {
    const uint8_t* const prefix = NextPrefix(from, end);
    std::memmove(to, from, prefix - from);
    to += prefix - from;
    if (prefix == end) break;
    *to++ = kMarkerPrefix;
    from = prefix + 1;
    if (from == end) {
      skipZero = true;
    } else {
      ++from;
    }
  }
  return to;
}

}  // namespace

UnstuffedBytes UnstuffBytes(uint8_t* bytes, size_t count, bool moreFollow) {
  size_t in = 0;
  size_t out = 0;
  while (in < count) {
    const auto* prefix = static_cast<const uint8_t*>(std::memchr(bytes + in, kMarkerPrefix, count - in));
    const size_t plain = prefix ? prefix - (bytes + in) : count - in;
    if (out != in) std::memmove(bytes + out, bytes + in, plain);
    in += plain;
    out += plain;
    if (in == count) break;
    const bool last = in + 1 == count;
    if (last && moreFollow) break;
    if (!last && bytes[in + 1] != 0) return {.fKept = out, .fUsed = in, .fEndsInMarker = true};
    // A stuffed 0xFF, or one that ends the data.
    bytes[out++] = kMarkerPrefix;
    in += last ? 1 : 2;
  }
  return {.fKept = out, .fUsed = in, .fEndsInMarker = false};
}

UnstuffedBytes UnstuffBytesOnThreads(dng_host& host, uint8_t* bytes, size_t count, size_t partBytes) {
  const size_t partCount = partBytes == 0 ? 0 : (count + partBytes - 1) / partBytes;
  if (partCount < 2 || host.PerformAreaTaskThreads() < 2 || partCount > UINT32_MAX) {
    return UnstuffBytes(bytes, count, false);
  }
  std::vector<Part> parts(partCount);
  for (size_t index = 0; index < partCount; ++index) {
    parts[index].fBegin = index * partBytes;
    parts[index].fEnd = std::min(count, parts[index].fBegin + partBytes);
  }
  const auto items = static_cast<uint32_t>(partCount);
  ParallelFor(host, items, [&](uint32_t index, uint32_t) { Search(bytes, count, parts[index]); });

  // The parts after the first marker hold nothing of the scan.
  const auto marked = std::ranges::find_if(parts, [](const Part& part) { return part.fMarker.has_value(); });
  const bool endsInMarker = marked != parts.end();
  if (endsInMarker) parts.erase(marked + 1, parts.end());
  size_t to = 0;
  for (Part& part : parts) {
    part.fTo = to;
    to += part.fEnd - part.fBegin - part.fStuffed;
  }
  const UnstuffedBytes whole = {.fKept = to, .fUsed = parts.back().fEnd, .fEndsInMarker = endsInMarker};
  // Each part moves toward the start by what the parts before it drop, over the end of the part before; a move past
  // that is left to one thread.
  for (size_t index = 1; index < parts.size(); ++index) {
    if (parts[index].fTo < parts[index - 1].fBegin) return UnstuffBytes(bytes, count, false);
  }
  const auto moves = static_cast<uint32_t>(parts.size());
  ParallelFor(host, moves, [&](uint32_t index, uint32_t) {
    if (index + 1 == moves) return;
    Part& part = parts[index];
    const size_t covered = std::max(parts[index + 1].fTo, part.fBegin);
    part.fTail.assign(bytes + covered, bytes + part.fEnd);
  });
  ParallelFor(host, moves, [&](uint32_t index, uint32_t) {
    const Part& part = parts[index];
    const size_t covered = index + 1 == moves ? part.fEnd : std::max(parts[index + 1].fTo, part.fBegin);
    bool skipZero = part.fSkipsFirst;
    uint8_t* const end = CopyUnstuffed(bytes + part.fBegin, bytes + covered, bytes + part.fTo, skipZero);
    CopyUnstuffed(part.fTail.data(), part.fTail.data() + part.fTail.size(), end, skipZero);
  });
  return whole;
}
