#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>

/// Threads that are started as work arrives, up to a limit, and then live as long as the process.
/// There are three pools, so that no kind of work ever waits behind another.
class zv_thread_pool {
 public:
  /// Must not raise.
  using Job = std::function<void()>;

  /// For whole operations, which may block: loads, renders, the serial queue.
  static zv_thread_pool& ForTasks();
  /// For work that nobody is waiting for. The system runs these threads when the others leave time.
  static zv_thread_pool& ForBackground();
  /// For shares of the calling thread's own work: the background pool when the caller belongs to it.
  /// A caller never depends on these helpers; it does itself whatever they have not begun.
  static zv_thread_pool& ForHelpers();

  static bool OnBackgroundThread();

  /// Runs the job `copies` times, each on any thread of the pool, which grows to at least that many threads.
  /// Raises kErrorMemoryFull, with nothing queued, when the pool has no thread and can start none.
  void Post(Job job, uint32_t copies = 1);
  /// As Post, ahead of all ordinary jobs that are still waiting.
  void PostUrgent(Job job);

  /// Keeps the pool's idle threads awake until the deadline, or until they take a job, for a caller that is about to
  /// post work and has a moment's preparation first: a thread that has to be woken starts a tenth of a millisecond or
  /// more late on this kind of machine, and waking the helpers takes several such rounds. Awake, they yield the
  /// processor to any other thread that wants it.
  void StayAwakeUntil(std::chrono::steady_clock::time_point deadline);

 private:
  struct Entry {
    Job job;
    uint32_t copies;
  };

  zv_thread_pool(const char* name, uint32_t limit, bool background = false)
      : fName(name), fLimit(limit), fBackground(background) {}

  using Clock = std::chrono::steady_clock;

  void Add(std::deque<Entry>& queue, Job job, uint32_t copies);
  void Grow(uint32_t copies);
  Job Take();
  bool IsAwakeTime() const;
  /// Without fMutex; returns once a job waits or the deadline has passed.
  void WaitAwake() const;
  /// Takes fMutex as a thread that waited awake does: all of them come for it at once when a job arrives, and those
  /// that slept on it were woken one at a time, each a few microseconds after the one before, so that the last helper
  /// of a screen pass began its tiles 60 to 100 microseconds late. Trying for a while first, they all begin within ten.
  /// They still yield the processor now and then, as they do while they wait awake.
  void LockAwake(std::unique_lock<std::mutex>& lock);
  /// Without fMutex, which a thread that has just woken would otherwise wait for before it could wake others. Wakes
  /// up to two more of the sleeping threads with one call, where wakes are due or the threads are wanted awake.
  void PassOnWakes();
  /// Sleeps until given a wake.
  void Sleep();
  [[noreturn]] void Serve();

  const char* fName;
  const uint32_t fLimit;
  const bool fBackground;

  std::mutex fMutex;
  std::deque<Entry> fUrgent;
  std::deque<Entry> fOrdinary;
  uint32_t fThreads = 0;
  uint32_t fBusyThreads = 0;
  /// Changed with fMutex held; read without it by the threads that wait awake.
  std::atomic<size_t> fWaitingCopies = 0;
  std::atomic<Clock::rep> fAwakeUntil = 0;  ///< In ticks of Clock.
  /// Threads asleep that no wake has been given yet; raised with fMutex held.
  std::atomic<uint32_t> fSleepers = 0;
  /// Wakes that the threads woken still have to pass on, for the copies of jobs that came while they slept.
  std::atomic<uint32_t> fWakesDue = 0;
  /// Wakes given to sleeping threads and not yet taken by one: the word that they sleep on.
  std::atomic<uint32_t> fWakes = 0;
};
