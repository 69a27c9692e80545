#include "foundation/core/heap.h"

#include <sys/mman.h>
#include <time.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <cstdlib>
#include <map>
#include <mutex>
#include <new>
#include <optional>
#include <set>
#include <thread>
#include <utility>
#include <vector>

#include "foundation/core/page_size_choice.h"
#include "foundation/platform/machine.h"

namespace {

// The address sanitizer can only guard the blocks that come straight from malloc.
#if defined(__SANITIZE_ADDRESS__)
constexpr bool kMallocOnly = true;
#elif defined(__has_feature)
constexpr bool kMallocOnly = __has_feature(address_sanitizer);
#else
constexpr bool kMallocOnly = false;
#endif

constexpr size_t kHugePage = size_t{2} << 20;
constexpr size_t kCacheLine = 64;
constexpr size_t kSmallestLargeBlock = size_t{32} << 10;

constexpr uintptr_t RoundDown(uintptr_t value, size_t multiple) { return value - value % multiple; }
constexpr uintptr_t RoundUp(uintptr_t value, size_t multiple) { return RoundDown(value + multiple - 1, multiple); }

/// Ordered by size first.
struct Range {
  size_t size;
  uintptr_t begin;

  uintptr_t End() const { return begin + size; }
  // Ranges are addresses that are rounded to pages as numbers, and become pointers only for the system.
  // NOLINTNEXTLINE(performance-no-int-to-ptr)
  void* Pointer() const { return reinterpret_cast<void*>(begin); }
  auto operator<=>(const Range&) const = default;
};

Range Between(uintptr_t begin, uintptr_t end) { return {end - begin, begin}; }

void Unmap(const Range& range) {
  if (range.size > 0) munmap(range.Pointer(), range.size);
}

/// Aligned to huge pages whatever pages back it, so that ranges of either kind adjoin and are given back alike.
std::optional<Range> MapPages(size_t size, bool hugePages) {
  void* mapped = mmap(nullptr, size + kHugePage, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (mapped == MAP_FAILED) return std::nullopt;
  // The system maps downwards, so keeping the upper end makes successive mappings adjoin.
  const Range whole = {size + kHugePage, reinterpret_cast<uintptr_t>(mapped)};
  const Range aligned = {size, RoundDown(whole.End(), kHugePage) - size};
  Unmap(Between(whole.begin, aligned.begin));
  Unmap(Between(aligned.End(), whole.End()));
  madvise(aligned.Pointer(), size, hugePages ? MADV_HUGEPAGE : MADV_NOHUGEPAGE);
  return aligned;
}

/// Giving back a page of memory that was touched costs the system about as much as faulting it did, and when the
/// process ends the system frees what is left on one thread: 20 to 50 ms for the 250 MiB that a journey leaves. Shares
/// of less than this are not worth a thread.
constexpr size_t kReleaseBytesPerThread = size_t{16} << 20;

/// Gives the ranges back. Their pages are freed on as many threads as their size is worth, in shares of whole huge
/// pages, and only then are the ranges unmapped: munmap holds the mappings' lock to write while it frees them, so
/// threads that unmapped at once freed the pages barely faster than one, whereas MADV_DONTNEED only reads it.
void ReleaseOnThreads(const std::vector<Range>& ranges) {
  size_t bytes = 0;
  for (const Range& range : ranges) bytes += range.size;
  const size_t threads = std::clamp<size_t>(bytes / kReleaseBytesPerThread, 1, ProcessorCount(true));
  const size_t share = RoundUp(bytes / threads, kHugePage);
  // The pages from `first` to `last` of all the ranges laid end to end.
  const auto release = [&ranges](size_t first, size_t last) {
    size_t offset = 0;
    for (const Range& range : ranges) {
      const size_t begin = std::max(first, offset);
      const size_t end = std::min(last, offset + range.size);
      // NOLINTNEXTLINE(performance-no-int-to-ptr)
      if (begin < end) madvise(reinterpret_cast<void*>(range.begin + (begin - offset)), end - begin, MADV_DONTNEED);
      offset += range.size;
    }
  };
  std::vector<std::thread> helpers;
  size_t first = share;
  for (; first < bytes && helpers.size() + 1 < threads; first += share) {
    try {
      helpers.emplace_back(release, first, std::min(bytes, first + share));
    } catch (...) {
      break;
    }
  }
  // What no thread took, beside the first share.
  release(first, bytes);
  release(0, std::min(bytes, share));
  for (std::thread& helper : helpers) helper.join();
  for (const Range& range : ranges) Unmap(range);
}

double ClockSeconds(clockid_t clock) {
  timespec time{};
  clock_gettime(clock, &time);
  return static_cast<double>(time.tv_sec) + static_cast<double>(time.tv_nsec) * 1e-9;
}

/// Addresses as ranges that neither overlap nor adjoin. Losing sight of a part, when memory is short, only shrinks it.
class RangeSet {
 public:
  size_t Bytes() const { return fBytes; }

  void Add(Range range) {
    Remove(range);
    if (range.size == 0) return;
    if (const auto after = fEndByBegin.find(range.End()); after != fEndByBegin.end()) {
      range = Between(range.begin, After(after));
    }
    if (auto before = fEndByBegin.lower_bound(range.begin); before != fEndByBegin.begin()) {
      --before;
      if (before->second == range.begin) range = Between(Before(before), range.End());
    }
    try {
      fEndByBegin.emplace(range.begin, range.End());
      fBytes += range.size;
    } catch (const std::bad_alloc&) {
    }
  }

  void Remove(const Range& range) {
    auto part = fEndByBegin.lower_bound(range.begin);
    if (part != fEndByBegin.begin() && std::prev(part)->second > range.begin) --part;
    while (part != fEndByBegin.end() && part->first < range.End()) {
      const Range whole = Between(part->first, part->second);
      part = fEndByBegin.erase(part);
      fBytes -= whole.size;
      if (whole.begin < range.begin) Add(Between(whole.begin, range.begin));
      if (whole.End() > range.End()) Add(Between(range.End(), whole.End()));
    }
  }

  bool Contains(const Range& range) const {
    auto part = fEndByBegin.upper_bound(range.begin);
    if (part == fEndByBegin.begin()) return false;
    --part;
    return part->second >= range.End();
  }

  /// At most `size` bytes from the start of the lowest range.
  std::optional<Range> First(size_t size) const {
    if (fEndByBegin.empty()) return std::nullopt;
    const auto& [begin, end] = *fEndByBegin.begin();
    return Range{std::min(size, end - begin), begin};
  }

 private:
  using Iterator = std::map<uintptr_t, uintptr_t>::iterator;
  uintptr_t After(Iterator part) {
    const uintptr_t end = part->second;
    fBytes -= end - part->first;
    fEndByBegin.erase(part);
    return end;
  }
  uintptr_t Before(Iterator part) {
    const uintptr_t begin = part->first;
    fBytes -= part->second - begin;
    fEndByBegin.erase(part);
    return begin;
  }

  std::map<uintptr_t, uintptr_t> fEndByBegin;
  size_t fBytes = 0;
};

/// Unused address ranges; those that adjoin are one.
class SpareRanges {
 public:
  size_t Bytes() const { return fBytes; }

  void Add(Range range) {
    if (const auto after = fSizeByBegin.find(range.End()); after != fSizeByBegin.end()) {
      range.size += Remove({after->second, after->first}).size;
    }
    if (auto before = fSizeByBegin.lower_bound(range.begin); before != fSizeByBegin.begin()) {
      --before;
      const Range previous = {before->second, before->first};
      if (previous.End() == range.begin) range = Between(Remove(previous).begin, range.End());
    }
    Insert(range);
  }

  /// From the smallest range that is large enough, which leaves the large ones whole.
  std::optional<Range> Take(size_t size) {
    const auto fit = fBySize.lower_bound({size, 0});
    if (fit == fBySize.end()) return std::nullopt;
    return Cut(*fit, {size, fit->End() - size});
  }

  /// False, and nothing taken, unless `part` lies within one range.
  bool TakeExactly(const Range& part) {
    auto holder = fSizeByBegin.upper_bound(part.begin);
    if (holder == fSizeByBegin.begin()) return false;
    --holder;
    const Range range = {holder->second, holder->first};
    if (range.End() < part.End()) return false;
    Cut(range, part);
    return true;
  }

  /// A run of whole huge pages, no more of them than it takes to hold `size` bytes.
  std::optional<Range> TakeHugePages(size_t size) {
    for (auto range = fBySize.lower_bound({kHugePage, 0}); range != fBySize.end(); ++range) {
      const Range pages = Between(RoundUp(range->begin, kHugePage), RoundDown(range->End(), kHugePage));
      if (pages.size > 0) return Cut(*range, {std::min(pages.size, RoundUp(size, kHugePage)), pages.begin});
    }
    return std::nullopt;
  }

 private:
  Range Cut(Range range, Range part) {
    Remove(range);
    Insert(Between(range.begin, part.begin));
    Insert(Between(part.End(), range.End()));
    return part;
  }

  void Insert(Range range) noexcept {
    if (range.size == 0) return;
    try {
      fSizeByBegin.emplace(range.begin, range.size);
      fBySize.insert(range);
      fBytes += range.size;
    } catch (const std::bad_alloc&) {
      // Losing sight of the range is all that can be done without memory.
      fSizeByBegin.erase(range.begin);
    }
  }

  Range Remove(Range range) {
    fSizeByBegin.erase(range.begin);
    fBySize.erase(range);
    fBytes -= range.size;
    return range;
  }

  std::map<uintptr_t, size_t> fSizeByBegin;
  std::set<Range> fBySize;
  size_t fBytes = 0;
};

/// Faulted before any other thread sees the range, since threads that fault on one huge page at once each clear a page
/// of their own, and all but one in vain. Returns the processor time that it took.
double TrialFault(const Range& range) {
  const double start = ClockSeconds(CLOCK_THREAD_CPUTIME_ID);
  *static_cast<volatile char*>(range.Pointer()) = 0;
  return ClockSeconds(CLOCK_THREAD_CPUTIME_ID) - start;
}

/// Faults every page of fresh memory that no other thread sees; the zeros that it writes are there already.
void Touch(const Range& range) {
  constexpr size_t kSmallPage = 4096;
  for (uintptr_t page = range.begin; page < range.End(); page += kSmallPage) {
    // NOLINTNEXTLINE(performance-no-int-to-ptr)
    *reinterpret_cast<volatile char*>(page) = 0;
  }
}

struct LargeBlock {
  Range range;
  bool zeroed;  ///< Never handed out before.
};

class LargeHeap {
 public:
  /// A thread that decodes a picture alone writes fresh memory at more than a gigabyte a second, and faulting it there
  /// took two thirds of its time. One thread faults small pages at 1.5 GB a second, which such a decoder outruns.
  static constexpr int kThreads = 2;

  std::optional<LargeBlock> Allocate(size_t size) {
    std::unique_lock lock(fMutex);
    fReserveWanted = true;
    if (const auto spare = TakeSpare(size)) return spare;
    // The page being timed may serve this block too, and tells whether the block's own can be huge.
    while (WaitForTiming(lock)) {
      if (const auto spare = TakeSpare(size)) return spare;
    }
    // What is kept is of no use in its present shape, and must not add to the peak.
    const size_t mappedSize = RoundUp(size, kHugePage);
    Release(lock, fSpare.Bytes() - std::min(fSpare.Bytes(), mappedSize));
    const bool hugePages = fPageSize.HugePagesFor(mappedSize, ClockSeconds(CLOCK_MONOTONIC));
    if (fPageSize.TrialDue(ClockSeconds(CLOCK_MONOTONIC))) {
      fTrialWanted = true;
      // Without a thread, the next mapping of huge pages is the trial.
      if (!WakeThread()) ReportTrial(0);
    }
    lock.unlock();

    const auto fresh = MapPages(mappedSize, hugePages);
    const double faultSeconds = hugePages && fresh ? TrialFault(*fresh) : 0;
    lock.lock();
    if (!fresh) {
      if (hugePages) ReportTrial(0);
      return std::nullopt;
    }
    // The trial faulted the first huge page only.
    AddFresh(*fresh, hugePages ? Between(fresh->begin + kHugePage, fresh->End()) : *fresh);
    const auto block = TakeSpare(size);
    if (hugePages) ReportTrial(faultSeconds);
    return block;
  }

  void Free(const Range& range) {
    std::unique_lock lock(fMutex);
    fSpare.Add(range);
    Release(lock, fSpareLimit);
  }

  size_t SpareBytes() {
    const std::lock_guard lock(fMutex);
    return fSpare.Bytes();
  }

  void ReleaseAll() {
    std::vector<Range> pages;
    {
      const std::lock_guard lock(fMutex);
      // Until blocks are taken again.
      fReserveWanted = false;
      while (const auto part = fSpare.TakeHugePages(fSpare.Bytes())) {
        fZeroed.Remove(*part);
        fUntouched.Remove(*part);
        try {
          pages.push_back(*part);
        } catch (const std::bad_alloc&) {
          Unmap(*part);
        }
      }
    }
    ReleaseOnThreads(pages);
  }

 private:
  /// Under the lock.
  std::optional<LargeBlock> TakeSpare(size_t size) {
    const auto range = fSpare.Take(size);
    if (!range) return std::nullopt;
    const bool zeroed = fZeroed.Contains(*range);
    fZeroed.Remove(*range);
    fUntouched.Remove(*range);
    if (ReserveShort()) WakeThread();
    return LargeBlock{*range, zeroed};
  }

  /// Under the lock.
  void AddFresh(const Range& range, const Range& untouched) {
    fSpare.Add(range);
    fZeroed.Add(range);
    fUntouched.Add(untouched);
  }

  /// Under the lock.
  bool ReserveShort() const {
    return fReserveWanted && fThreads != 0 && fSpare.Bytes() < fUntouched.Bytes() + fReserve;
  }

  void Release(std::unique_lock<std::mutex>& lock, size_t bytesToKeep) {
    while (fSpare.Bytes() > bytesToKeep) {
      const auto pages = fSpare.TakeHugePages(fSpare.Bytes() - bytesToKeep);
      if (!pages) return;
      fZeroed.Remove(*pages);
      fUntouched.Remove(*pages);
      lock.unlock();
      Unmap(*pages);
      lock.lock();
    }
  }

  /// Under the lock. Waits while a huge page is being timed, as long as the page size choice says; false once none is.
  bool WaitForTiming(std::unique_lock<std::mutex>& lock) {
    const double left = fPageSize.TimingLeft(ClockSeconds(CLOCK_MONOTONIC));
    if (left <= 0) return false;
    fHugePageTimed.wait_for(lock, std::chrono::duration<double>(left));
    return true;
  }

  /// Under the lock.
  void ReportTrial(double faultSeconds) {
    fPageSize.HugePageTook(faultSeconds, ClockSeconds(CLOCK_MONOTONIC));
    fHugePageTimed.notify_all();
  }

  /// Under the lock. The heap's threads are made the first time and then wait for the next request. Without them,
  /// blocks fault their own pages.
  bool WakeThread() {
    if (fThreads < 0) {
      fThreads = 0;
      for (int thread = 0; thread < kThreads; ++thread) {
        try {
          std::thread([this] { PrepareFreshMemory(); }).detach();
          ++fThreads;
        } catch (...) {
          // One is enough for the trials.
        }
      }
    }
    fThreadAsked.notify_all();
    return fThreads > 0;
  }

  /// Tries huge pages while small ones serve, and keeps the reserve: first by faulting the spare memory that was
  /// mapped for blocks and not yet used, then by mapping more. The pages that it tries join the reserve.
  [[noreturn]] void PrepareFreshMemory() {
    std::unique_lock lock(fMutex);
    while (true) {
      fThreadAsked.wait(lock, [this] { return fTrialWanted || ReserveShort(); });
      const bool trial = std::exchange(fTrialWanted, false) || fPageSize.TrialDue(ClockSeconds(CLOCK_MONOTONIC));
      if (const auto part = fUntouched.First(kHugePage); part && !trial) {
        fUntouched.Remove(*part);
        if (!fSpare.TakeExactly(*part)) continue;
        lock.unlock();
        Touch(*part);
        lock.lock();
        fSpare.Add(*part);
        continue;
      }
      // Another thread's huge page may tell that this one can be huge too.
      if (!trial && WaitForTiming(lock)) continue;
      const bool hugePages = trial || fPageSize.HugePagesFor(kHugePage, ClockSeconds(CLOCK_MONOTONIC));
      lock.unlock();
      const auto page = MapPages(kHugePage, hugePages);
      const double faultSeconds = page && hugePages ? TrialFault(*page) : 0;
      if (page) Touch(*page);
      lock.lock();
      if (page) AddFresh(*page, {});
      // Until blocks are taken again.
      if (!page) fReserveWanted = false;
      if (hugePages) ReportTrial(page ? faultSeconds : zv_page_size_choice::kSlowHugePageSeconds);
    }
  }

  const size_t fSpareLimit = std::min(GetPhysicalMemorySize() / 16, uint64_t{512} << 20);
  const size_t fReserve = std::min(kFreshHeapReserve, fSpareLimit / 2);
  std::mutex fMutex;
  SpareRanges fSpare;
  RangeSet fZeroed;     ///< Spare memory that was never handed out.
  RangeSet fUntouched;  ///< Of that, what no page has been faulted of.
  zv_page_size_choice fPageSize;
  bool fTrialWanted = false;
  bool fReserveWanted = false;
  int fThreads = -1;  ///< Until they are made.
  std::condition_variable fThreadAsked;
  std::condition_variable fHugePageTimed;
};

/// Never destroyed, because blocks are still freed while the process exits.
LargeHeap& TheLargeHeap() {
  static auto& heap = *new LargeHeap;
  return heap;
}

/// Stands just before every block.
struct alignas(std::max_align_t) Header {
  size_t largeSize;  ///< Of the whole range, which begins a cache line before the block; 0 for a block of malloc's.
};

}  // namespace

void* HeapAllocate(size_t size, bool& zeroed) noexcept {
  zeroed = false;
  if (kMallocOnly) return std::malloc(size);
  if (size < kSmallestLargeBlock) {
    void* memory = std::malloc(sizeof(Header) + size);
    return memory ? new (memory) Header{0} + 1 : nullptr;
  }
  if (size > SIZE_MAX / 2) return nullptr;
  const auto block = TheLargeHeap().Allocate(RoundUp(kCacheLine + size, kCacheLine));
  if (!block) return nullptr;
  zeroed = block->zeroed;
  return new (static_cast<char*>(block->range.Pointer()) + kCacheLine - sizeof(Header)) Header{block->range.size} + 1;
}

void* HeapAllocate(size_t size) noexcept {
  bool zeroed = false;
  return HeapAllocate(size, zeroed);
}

void HeapFree(void* block) noexcept {
  if (kMallocOnly || !block) return std::free(block);
  Header* header = static_cast<Header*>(block) - 1;
  if (header->largeSize == 0) return std::free(header);
  TheLargeHeap().Free({header->largeSize, reinterpret_cast<uintptr_t>(block) - kCacheLine});
}

size_t SpareHeapBytes() { return TheLargeHeap().SpareBytes(); }

void ReleaseSpareHeap() { TheLargeHeap().ReleaseAll(); }
