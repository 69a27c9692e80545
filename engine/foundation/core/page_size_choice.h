#pragma once

// Whether the heap's fresh memory comes in huge pages. A huge page that the system has at hand is cleared in a tenth of
// a millisecond, but one whose memory a virtual machine's host has taken back costs 6 to 9 ms, and threads that fault
// such pages at once wait for each other. Small pages cost about a millisecond for the same 2 MiB either way, and each
// thread faults those that it touches while the others fault theirs. So huge pages are taken while they come quickly;
// once one comes slowly, small pages are, and a huge page is tried again after a while on a thread of the heap's own: a
// slow trial held up the thread that asked for memory as long as nine times as many small pages would have. The while
// is a count of small pages, or a second where few are mapped, as in the moves of a slider once their buffers are
// kept: memory that other programs free comes quickly again for some ten seconds.

#include <cstddef>

/// The heap's, under its lock.
class zv_page_size_choice {
 public:
  static constexpr double kSlowHugePageSeconds = 1e-3;
  static constexpr size_t kSmallBytesBetweenTrials = size_t{64} << 20;
  static constexpr double kSecondsBetweenTrials = 1;

  /// Whether a huge page is being timed while they come quickly. A thread that is about to map memory then waits for
  /// the time, which is a tenth of a millisecond unless huge pages have become slow: threads that asked for memory at
  /// once each faulted a slow huge page before the first of them could tell the others, and small pages instead cost
  /// ten times a quick huge page.
  bool Timing() const { return fHugePagesQuick && fTrying; }

  /// For a mapping of `size` bytes that is about to be made. While huge pages come quickly, a mapping of them is
  /// timed, and one made meanwhile takes small pages.
  bool HugePagesFor(size_t size) {
    if (fHugePagesQuick && !fTrying) {
      fTrying = true;
      return true;
    }
    fSmallBytesSinceTrial += size;
    return false;
  }

  /// Whether a huge page is to be tried now, while small pages serve. Once it is, no other is until HugePageTook hears
  /// how long it took, however many threads ask for memory meanwhile.
  bool TrialDue(double now) {
    if (fHugePagesQuick || fTrying) return false;
    if (fSmallBytesSinceTrial < kSmallBytesBetweenTrials && now - fLastTrial < kSecondsBetweenTrials) return false;
    fTrying = true;
    return true;
  }

  /// The processor time that faulting a fresh huge page took, for a trial that HugePagesFor or TrialDue began; 0 for
  /// one that could not be made. `now` is in seconds, as for TrialDue.
  void HugePageTook(double seconds, double now) {
    fHugePagesQuick = seconds < kSlowHugePageSeconds;
    fLastTrial = now;
    fSmallBytesSinceTrial = 0;
    fTrying = false;
  }

 private:
  bool fHugePagesQuick = true;
  bool fTrying = false;
  size_t fSmallBytesSinceTrial = 0;
  double fLastTrial = 0;
};
