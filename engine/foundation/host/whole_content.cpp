#include "foundation/host/whole_content.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <functional>
#include <numeric>

#include "foundation/core/memory.h"
#include "foundation/core/safe_arithmetic.h"
#include "foundation/core/scalar.h"
#include "foundation/host/host.h"
#include "foundation/host/parallel_for.h"
#include "foundation/streams/stream.h"

namespace {

constexpr uint64_t kPartBytes = 256 << 10;
/// What a thread reads and digests at a turn: as many parts as FingerprintsOf digests at once, which cost it no more
/// than fewer would, and 4 MiB, two huge pages' worth, so that threads that start at once do not fault the same huge
/// pages of the fresh block.
constexpr uint32_t kPartsInARun = 16;

std::atomic<uint64_t> gMostBytesHeldWhole = kMostBytesHeldWhole;

/// The content of a stream from its first position to its end, cut into parts.
struct Content {
  dng_stream& stream;
  uint64_t first;
  uint64_t count;

  uint32_t Parts() const { return SafeCast<uint32_t>(CeilDivide(count, kPartBytes)); }
  uint64_t Offset(uint32_t part) const { return part * kPartBytes; }
  size_t Size(uint32_t part) const { return SafeCast<size_t>(std::min(kPartBytes, count - Offset(part))); }
};

Content ContentOf(dng_stream& stream) {
  const uint64_t first = stream.FirstPosition();
  return {stream, first, stream.Length() - first};
}

std::vector<uint32_t> AllParts(const Content& content) {
  std::vector<uint32_t> parts(content.Parts());
  std::iota(parts.begin(), parts.end(), 0);
  return parts;
}

/// Reads the parts of the content in order, where the stream can read no other way.
void ReadInOrder(dng_host& host, const Content& content, uint8_t* destination) {
  content.stream.SetReadPosition(content.first);
  for (uint32_t part = 0; part < content.Parts(); ++part) {
    host.SniffForAbort();
    content.stream.Get(destination + content.Offset(part), content.Size(part));
  }
}

/// The bytes of a part: the `slot`th of its run, read by `thread`.
using PartBytes = std::function<std::span<const uint8_t>(uint32_t part, uint32_t slot, uint32_t thread)>;

/// Digests the parts that `parts` names into the same places of `digests`, a run of them at a turn on each of
/// `threads`.
void DigestParts(dng_host& host, uint32_t threads, std::span<const uint32_t> parts, std::span<dng_fingerprint> digests,
                 const PartBytes& partBytes) {
  const auto runs = SafeCast<uint32_t>(CeilDivide(parts.size(), size_t{kPartsInARun}));
  ParallelFor(threads, host.Sniffer(), runs, [&](uint32_t run, uint32_t thread) {
    const size_t first = size_t{run} * kPartsInARun;
    const size_t count = std::min<size_t>(kPartsInARun, parts.size() - first);
    std::array<std::span<const uint8_t>, kPartsInARun> bytes;
    for (size_t slot = 0; slot < count; ++slot) bytes[slot] = partBytes(parts[first + slot], slot, thread);
    FingerprintsOf(std::span(bytes).first(count), digests.subspan(first, count));
  });
}

/// Reads the parts that `parts` names without keeping them, each thread into a run's worth of memory of its own, and
/// digests them.
std::vector<dng_fingerprint> DigestInPlace(dng_host& host, const Content& content, std::span<const uint32_t> parts) {
  const bool concurrently = content.stream.ReadsConcurrently();
  const uint32_t threads = concurrently ? host.PerformAreaTaskThreads() : 1;
  std::vector<std::unique_ptr<dng_memory_block>> buffers(threads);
  std::vector<dng_fingerprint> digests(parts.size());
  DigestParts(host, threads, parts, digests, [&](uint32_t part, uint32_t slot, uint32_t thread) {
    if (!buffers[thread]) buffers[thread] = host.Allocate(kPartsInARun * kPartBytes);
    const std::span<uint8_t> bytes = {buffers[thread]->Buffer<uint8_t>() + slot * kPartBytes, content.Size(part)};
    const uint64_t offset = content.first + content.Offset(part);
    if (concurrently) {
      content.stream.GetConcurrently(offset, bytes);
    } else {
      content.stream.GetAt(offset, bytes);
    }
    return std::span<const uint8_t>(bytes);
  });
  return digests;
}

dng_fingerprint DigestOfParts(uint64_t count, std::span<const dng_fingerprint> digests) {
  dng_md5_printer printer;
  printer.ProcessValues(count);
  for (const dng_fingerprint& digest : digests) printer.Process(digest);
  return printer.Result();
}

}  // namespace

bool HoldsWhole(dng_stream& stream) {
  return stream.InMemory() || stream.Length() - stream.FirstPosition() <= gMostBytesHeldWhole;
}

uint64_t SetMostBytesHeldWhole(uint64_t bytes) { return gMostBytesHeldWhole.exchange(bytes); }

zv_whole_content ReadWholeContent(dng_host& host, dng_stream& stream) {
  zv_whole_content whole;
  const Content content = ContentOf(stream);
  // Null where the bytes are in place already.
  uint8_t* destination = nullptr;
  if (stream.InMemory()) {
    std::vector<uint8_t> unused;
    whole.fBytes = stream.AllBytes(unused);
  } else if (content.count > 0) {
    whole.fStorage = host.Allocate(SafeCast<size_t>(content.count));
    destination = whole.fStorage->Buffer<uint8_t>();
    whole.fBytes = {destination, SafeCast<size_t>(content.count)};
    if (!stream.ReadsConcurrently()) {
      ReadInOrder(host, content, destination);
      destination = nullptr;
    }
  }

  const std::vector<uint32_t> parts = AllParts(content);
  std::vector<dng_fingerprint> digests(parts.size());
  DigestParts(host, host.PerformAreaTaskThreads(), parts, digests, [&](uint32_t part, uint32_t, uint32_t) {
    const std::span<const uint8_t> bytes = whole.fBytes.subspan(content.Offset(part), content.Size(part));
    if (destination) {
      stream.GetConcurrently(content.first + content.Offset(part), {destination + content.Offset(part), bytes.size()});
    }
    return bytes;
  });
  whole.fDigest = DigestOfParts(content.count, digests);
  return whole;
}

/// Reads the source for the readers, and notes each part that they read, from any thread.
class zv_checked_content::View final : public dng_stream {
 public:
  View(dng_stream& source, uint64_t first, uint64_t count, uint32_t parts)
      : dng_stream(nullptr, source.BufferSize(), source.OffsetInOriginalFile()),
        fSource(source),
        fFirst(first),
        fCount(count),
        fRead(parts) {
    SetBigEndian(source.BigEndian());
  }

  std::vector<uint32_t> PartsRead() const {
    std::vector<uint32_t> parts;
    for (uint32_t part = 0; part < fRead.size(); ++part) {
      if (fRead[part].load(std::memory_order_relaxed)) parts.push_back(part);
    }
    return parts;
  }

 private:
  uint64_t DoGetLength() override { return fCount; }

  void DoRead(std::span<uint8_t> bytes, uint64_t offset) override {
    if (fSource.ReadsConcurrently()) return DoReadConcurrently(bytes, offset);
    fSource.GetAt(fFirst + offset, bytes);
    Note(bytes.size(), offset);
  }

  bool DoReadsConcurrently() const override { return fSource.ReadsConcurrently(); }

  void DoReadConcurrently(std::span<uint8_t> bytes, uint64_t offset) const override {
    fSource.GetConcurrently(fFirst + offset, bytes);
    Note(bytes.size(), offset);
  }

  /// After the read, which the base and the source check against the length.
  void Note(size_t size, uint64_t offset) const {
    if (size == 0) return;
    const uint64_t last = (offset + size - 1) / kPartBytes;
    for (uint64_t part = offset / kPartBytes; part <= last; ++part) fRead[part].store(true, std::memory_order_relaxed);
  }

  dng_stream& fSource;
  const uint64_t fFirst;
  const uint64_t fCount;
  mutable std::vector<std::atomic<bool>> fRead;
};

zv_checked_content::zv_checked_content(dng_host& host, dng_stream& stream)
    : fSource(stream), fFirst(stream.FirstPosition()), fCount(stream.Length() - fFirst), fStamp(stream.StorageStamp()) {
  const Content content = {stream, fFirst, fCount};
  fDigests = DigestInPlace(host, content, AllParts(content));
  fView = std::make_unique<View>(stream, fFirst, fCount, content.Parts());
}

zv_checked_content::~zv_checked_content() = default;

dng_stream& zv_checked_content::Stream() { return *fView; }

std::optional<dng_fingerprint> zv_checked_content::Digest(dng_host& host) {
  const std::vector<uint32_t> read = fView->PartsRead();
  const std::vector<dng_fingerprint> again = DigestInPlace(host, {fSource, fFirst, fCount}, read);
  for (size_t i = 0; i < read.size(); ++i) {
    if (again[i] != fDigests[read[i]]) return std::nullopt;
  }
  if (fSource.StorageStamp() != fStamp) return std::nullopt;
  return DigestOfParts(fCount, fDigests);
}
