#pragma once

// Whether the heap's fresh memory comes in huge pages. A huge page that the system has at hand is cleared in a tenth of
// a millisecond, but one whose memory a virtual machine's host has taken back costs 6 to 9 ms, and threads that fault
// such pages at once wait for each other. Small pages cost about a millisecond for the same 2 MiB either way, and each
// thread faults those that it touches while the others fault theirs. So huge pages are taken while they come quickly;
// once one comes slowly, small pages are, and a huge page is tried again after a while on a thread of the heap's own: a
// slow trial held up the thread that asked for memory as long as nine times as many small pages would have. The while
// is a count of small pages, or a second where few are mapped, as in the moves of a slider once their buffers are
// kept: memory that other programs free comes quickly again for some ten seconds. Nothing is known at first, so the
// first trial is due at once and runs there too, while the first blocks take small pages: on the thread that asked, it
// held up the open of a picture by 6 to 14 ms whenever the memory was cold.

#include <cstddef>
#include <limits>

/// The heap's, under its lock.
class zv_page_size_choice {
 public:
  static constexpr double kSlowHugePageSeconds = 1e-3;
  static constexpr size_t kSmallBytesBetweenTrials = size_t{64} << 20;
  static constexpr double kSecondsBetweenTrials = 1;

  /// How long a thread that is about to map memory is to wait for the huge page being timed while they come quickly;
  /// 0 when none is. The time is a tenth of a millisecond unless huge pages have become slow: threads that asked for
  /// memory at once each faulted a slow huge page before the first of them could tell the others, and small pages
  /// instead cost ten times a quick huge page. But a page that has taken kSlowHugePageSeconds is slow, however long it
  /// goes on to take, and eight threads that waited 4 to 10 ms for one had better fault small pages meanwhile.
  double TimingLeft(double now) const {
    return fHugePagesQuick && fTrying && now < fTrialBegan + kSlowHugePageSeconds
               ? fTrialBegan + kSlowHugePageSeconds - now
               : 0;
  }

  /// For a mapping of `size` bytes that is about to be made, at `now` in seconds as for TrialDue. While huge pages
  /// come quickly, a mapping of them is timed, and one made meanwhile takes small pages.
  bool HugePagesFor(size_t size, double now) {
    if (fHugePagesQuick && !fTrying) {
      fTrying = true;
      fTrialBegan = now;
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
  bool fHugePagesQuick = false;
  bool fTrying = false;
  size_t fSmallBytesSinceTrial = 0;
  double fLastTrial = -std::numeric_limits<double>::infinity();
  double fTrialBegan = 0;
};
