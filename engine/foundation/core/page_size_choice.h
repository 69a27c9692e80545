#pragma once

// Whether the heap's fresh memory comes in huge pages. A huge page that the system has at hand is cleared in a tenth of
// a millisecond, but one whose memory a virtual machine's host has taken back costs 6 to 9 ms, and threads that fault
// such pages at once wait for each other. Small pages cost about a millisecond for the same 2 MiB either way, and each
// thread faults those that it touches while the others fault theirs. So huge pages are taken while they come quickly;
// once one comes slowly, small pages are, and a huge page is tried again after a while.

#include <cstddef>

/// The heap's, under its lock.
class zv_page_size_choice {
 public:
  static constexpr double kSlowHugePageSeconds = 1e-3;
  static constexpr size_t kSmallBytesBetweenTrials = size_t{64} << 20;

  /// For a mapping of `size` bytes that is about to be made.
  bool HugePagesFor(size_t size) {
    if (fHugePagesQuick || fSmallBytesSinceTrial >= kSmallBytesBetweenTrials) return true;
    fSmallBytesSinceTrial += size;
    return false;
  }

  /// The processor time that faulting a fresh huge page took.
  void HugePageTook(double seconds) {
    fHugePagesQuick = seconds < kSlowHugePageSeconds;
    fSmallBytesSinceTrial = 0;
  }

 private:
  bool fHugePagesQuick = true;
  size_t fSmallBytesSinceTrial = 0;
};
