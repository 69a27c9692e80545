/*
 * Runs the engine's thread primitives on real threads and checks who wakes, in what order work is
 * done and where a failure comes out. Latches and atomic flags force the interleaving that a case
 * needs, such as a job that holds its thread until others are queued behind it. The tests of the
 * helper pool share one pool and watch its threads from outside, through the states that Linux
 * reports under /proc. Threads are declared after the objects that they use, so they are joined
 * before those go.
 */
#include <gmock/gmock.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <future>
#include <iterator>
#include <latch>
#include <optional>
#include <string>
#include <string_view>
#include <thread>

#include "foundation/threads/background_thread.h"
#include "foundation/threads/codec_worker.h"
#include "foundation/threads/early_job.h"
#include "foundation/threads/message_queue.h"
#include "foundation/threads/mutex.h"
#include "foundation/threads/serializer.h"
#include "foundation/threads/task_group.h"
#include "foundation/threads/thread_pool.h"
#include "support/raises.h"

namespace {

using testing::ElementsAre;

// The first wait has nobody to signal it and must give up after a millisecond; the second must
// last until the other thread signals.
TEST(ConditionThreads, TimesOutAloneAndWakesWhenSignalled) {
  dng_mutex mutex("test");
  dng_condition condition;
  bool ready = false;
  // Declared before the lock, so the mutex is released before this thread is joined.
  std::jthread other;
  const dng_lock_mutex lock(mutex);
  EXPECT_FALSE(condition.Wait(mutex, 0.001));
  // The test still holds the mutex here, so the thread cannot set the flag or signal until Wait
  // has let the mutex go; the signal cannot come too early.
  other = std::jthread([&] {
    // Locking twice on one thread needs a recursive mutex, and the waiter gets it back only after
    // both locks have ended.
    const dng_lock_mutex outer(mutex), inner(mutex);
    ready = true;
    condition.Signal();
  });
  while (!ready) EXPECT_TRUE(condition.Wait(mutex));
}

/// The states of this process's threads of that name, as the system reports them: 'R' running, 'S' asleep, ...
std::string StatesOfThreadsNamed(std::string_view name) {
  std::string states;
  // Linux keeps one folder here for each thread of the process.
  for (const auto& task : std::filesystem::directory_iterator("/proc/self/task")) {
    std::ifstream stat(task.path() / "stat");
    const std::string line(std::istreambuf_iterator<char>(stat), {});
    // "pid (name) state ...": the name may hold spaces and parentheses of its own.
    const size_t open = line.find('('), close = line.rfind(')');
    // A thread may end between the listing and the reading; its line is then empty and is passed
    // over.
    if (open == std::string::npos || close == std::string::npos || close + 2 >= line.size()) continue;
    // The state stands two places after the closing parenthesis: in "12 (zv_helper) S" that is at
    // 13 and the S at 15.
    if (std::string_view(line).substr(open + 1, close - open - 1) == name) states += line[close + 2];
  }
  return states;
}

// Helpers kept awake take the work that comes meanwhile and after, and go back to sleep at the deadline: a helper
// that went on waiting awake would stay running, yielding the processor, and never show as asleep.
TEST(ThreadPoolThreads, HelpersKeptAwakeTakeWorkAndSleepAgainAtTheDeadline) {
  using namespace std::chrono_literals;
  constexpr uint32_t kCopies = 3;
  zv_thread_pool& pool = zv_thread_pool::ForHelpers();
  std::atomic<uint32_t> done = 0;
  const auto deadline = std::chrono::steady_clock::now() + 50ms;
  pool.StayAwakeUntil(deadline);
  // These copies come while the helpers are being kept awake, the second lot just as the deadline
  // passes, when they may be going to sleep. Both must be taken, six runs in all.
  pool.Post([&] { done.fetch_add(1); }, kCopies);
  std::this_thread::sleep_until(deadline);
  pool.Post([&] { done.fetch_add(1); }, kCopies);
  while (done.load() < 2 * kCopies) std::this_thread::yield();

  const auto asleep = [] {
    const std::string states = StatesOfThreadsNamed("zv_helper");
    // all_of is true for an empty range, so finding no helper at all must not count as asleep.
    return !states.empty() && std::ranges::all_of(states, [](char state) { return state == 'S'; });
  };
  // Long enough for any load; a pool that keeps its helpers awake fails only by reaching it.
  const auto limit = std::chrono::steady_clock::now() + 60s;
  while (!asleep() && std::chrono::steady_clock::now() < limit) std::this_thread::sleep_for(1ms);
  EXPECT_TRUE(asleep()) << StatesOfThreadsNamed("zv_helper");
}

// A later deadline given while the helpers wait awake keeps them awake until then, though it wakes no thread, and they
// sleep once it has passed.
TEST(ThreadPoolThreads, HelpersStayAwakeUntilALaterDeadlineGivenWhileTheyAreAwake) {
  using namespace std::chrono_literals;
  zv_thread_pool& pool = zv_thread_pool::ForHelpers();
  const auto allAsleep = [] {
    const std::string states = StatesOfThreadsNamed("zv_helper");
    return !states.empty() && std::ranges::all_of(states, [](char state) { return state == 'S'; });
  };
  std::atomic<uint32_t> done = 0;
  // Once both copies have run, the pool has a helper thread whose state can be looked at.
  pool.Post([&] { done.fetch_add(1); }, 2);
  while (done.load() < 2) std::this_thread::yield();

  const auto first = std::chrono::steady_clock::now() + 50ms;
  pool.StayAwakeUntil(first);
  std::this_thread::sleep_for(10ms);
  const auto later = first + 250ms;
  pool.StayAwakeUntil(later);
  // Looks 100 ms after the first deadline, which leaves 150 ms until the later one.
  std::this_thread::sleep_until(first + 100ms);
  // On a loaded machine this thread may sleep past the later deadline, when the helpers may
  // rightly be asleep; then there is nothing to check.
  if (std::chrono::steady_clock::now() < later) {
    EXPECT_FALSE(allAsleep()) << StatesOfThreadsNamed("zv_helper");
  }

  // Long enough for any load; a pool that keeps its helpers awake fails only by reaching it.
  const auto limit = std::chrono::steady_clock::now() + 60s;
  while (!allAsleep() && std::chrono::steady_clock::now() < limit) std::this_thread::sleep_for(1ms);
  EXPECT_TRUE(allAsleep()) << StatesOfThreadsNamed("zv_helper");
}

// Each copy of these jobs holds its thread until all have begun, so each needs a sleeping helper woken for it: a wake
// lost or left undelivered among those that the woken threads pass on leaves a copy waiting for a thread.
TEST(ThreadPoolThreads, WakesASleepingHelperForEveryCopyOfAJob) {
  using namespace std::chrono_literals;
  zv_thread_pool& pool = zv_thread_pool::ForHelpers();
  for (int round = 0; round < 4; ++round) {
    for (const uint32_t copies : {1u, 2u, 3u, 6u, 7u}) {
      // Gives the helpers time to fall asleep after the round before, so that the post has to wake
      // them.
      std::this_thread::sleep_for(2ms);
      // In odd rounds the job arrives while the helpers have been told to stay awake for a moment,
      // so both ways of reaching them are tried.
      if (round % 2 == 1) pool.StayAwakeUntil(std::chrono::steady_clock::now() + 1ms);
      // The counters are shared with the copies, since a failed assertion leaves the test while a
      // late copy may still run.
      const auto begun = std::make_shared<std::atomic<uint32_t>>(0);
      const auto ended = std::make_shared<std::atomic<uint32_t>>(0);
      // Long enough for any load; a copy left without a thread fails only by reaching it.
      const auto limit = std::chrono::steady_clock::now() + 30s;
      pool.Post(
          [=] {
            ++*begun;
            while (begun->load() < copies && std::chrono::steady_clock::now() < limit) std::this_thread::yield();
            ++*ended;
          },
          copies);
      // Waits for the copies that have begun to end, and for the rest to begin until the limit. A
      // lost wake so ends in the assertion below and not in a hang.
      while (ended->load() < begun->load() || (begun->load() < copies && std::chrono::steady_clock::now() < limit)) {
        std::this_thread::sleep_for(100us);
      }
      ASSERT_EQ(begun->load(), copies) << "round " << round << ", " << copies << " copies";
    }
  }
}

TEST(EarlyJobThreads, BeginsOnAThreadOfThePoolThatItIsGiven) {
  // Without a pool argument the job must start on a thread that is not a background one.
  for (const bool background : {false, true}) {
    std::atomic<bool> begun = false;
    std::atomic<bool> onBackground = false;
    const auto work = [&] {
      // Stored before begun is set, so the value is there once the loop below has seen begun.
      onBackground = zv_thread_pool::OnBackgroundThread();
      begun = true;
    };
    std::optional<zv_early_job> job;
    background ? job.emplace(zv_thread_pool::ForBackground(), work) : job.emplace(work);
    // Waiting would do the work on this thread.
    while (!begun) std::this_thread::yield();
    job->Wait();
    EXPECT_EQ(onBackground, background);
  }
}

TEST(MessageQueueThreads, DeliversEverythingPostedBeforeTheLastWorkerEnds) {
  std::vector<uint32_t> handled;
  zv_message_queue queue([&](uint32_t id, void*) {
    handled.push_back(id);
    // Raised after the message is noted: a handler that fails must not keep the later messages
    // from being served.
    ThrowProgramError();
  });
  queue.SendMessage(1, nullptr);
  // Both counts are taken down by the one worker, with messages 2 and 3 sent between them. Message
  // 3 is posted just before the last count goes, so serving must not end with it still in the
  // queue.
  queue.SetPendingCount(2);
  const std::jthread worker([&] {
    queue.DecrementPending();
    queue.SendMessage(2, nullptr);
    queue.PostMessage(3, nullptr);
    queue.DecrementPending();
  });
  queue.ServeUntilDone(nullptr);
  EXPECT_THAT(handled, ElementsAre(1, 2, 3));
}

TEST(SerializerThreads, KeepsItsMarkAcrossANestedRunThatFails) {
  zv_serializer serializer;
  EXPECT_TRUE(serializer.Run([&] {
    // The failing inner run must leave the outer run's mark in place, which the return value below
    // reports.
    EXPECT_RAISES(kErrorBadFormat, serializer.Run([] { ThrowBadFormat(); }));
    // The mark belongs to the thread, not to the serializer as a whole: another thread must not
    // see itself as running.
    EXPECT_FALSE(std::async(std::launch::async, [&] { return serializer.IsRunningOnCurrentThread(); }).get());
    return serializer.IsRunningOnCurrentThread();
  }));
  EXPECT_FALSE(serializer.IsRunningOnCurrentThread());
}

TEST(TaskGroupThreads, AFailureWakesTheWaitersAfterTheHookAndIsRaisedInTheRunner) {
  struct Group : zv_task_group {
    using zv_task_group::zv_task_group;
    // The hook must be called with the lock held. It notes the failure there, so the waiter can
    // read the flag under the same mutex once it has been woken.
    void Completed(Lock& lock, bool succeeded) override { sawFailure = lock.owns_lock() && !succeeded; }
    bool sawFailure = false;
  };
  std::mutex mutex;
  std::latch waiterHasTheLock(1);
  const auto group = std::make_shared<Group>(std::make_shared<zv_task_arena>("test"), [&] {
    // The work cannot fail before the waiter holds the mutex, and the waiter can get that only
    // once the runner has let it go inside AttachToSharedTask.
    waiterHasTheLock.wait();
    ThrowDngError(kErrorMemoryFull);
  });
  // Declared before the lock, so the mutex is free again by the time the waiter is joined.
  std::jthread waiter;
  std::unique_lock lock(mutex);
  waiter = std::jthread([&] {
    std::unique_lock waiterLock(mutex);
    waiterHasTheLock.count_down();
    DetachFromSharedTask(waiterLock, group);
    EXPECT_TRUE(group->sawFailure);
  });
  EXPECT_RAISES(kErrorMemoryFull, AttachToSharedTask(lock, group));
}

TEST(CodecWorkerThreads, RunsEveryItemAndKeepsTheFirstFailure) {
  // Counts the call and returns 0, which stands for success; another value is a failure.
  const auto count = [](void* counter) { return ++*static_cast<std::atomic<int>*>(counter), 0u; };
  for (const auto mode : {ZQThreading::Mode::kInline, ZQThreading::Mode::kThreaded}) {
    const ZQThreading::Callbacks callbacks = GetThreadingCallbacks(mode);
    ZQThreading::Worker* worker = callbacks.create();
    std::atomic<int> counter = 0;
    for (int i = 0; i < 100; ++i) callbacks.submit(worker, {count, &counter});
    EXPECT_EQ(callbacks.wait(worker), 0u);
    EXPECT_EQ(counter, 100);

    callbacks.submit(worker, {[](void*) { return 7u; }});
    // Waiting here lets the failure be recorded before the next item is submitted.
    callbacks.wait(worker);
    callbacks.submit(worker, {count, &counter});
    // The upper 32 bits hold the failing item's value, 7, and the lower ones stay 0. The item
    // submitted after the failure was not run, so the counter is still at 100.
    EXPECT_EQ(callbacks.wait(worker), uint64_t{7} << 32);
    EXPECT_EQ(counter, 100);
    callbacks.destroy(worker);
  }
}

TEST(CodecWorkerThreads, AnItemThatRaisesStillEndsTheWait) {
  const ZQThreading::Callbacks callbacks = GetThreadingCallbacks(ZQThreading::Mode::kThreaded);
  ZQThreading::Worker* worker = callbacks.create();
  callbacks.submit(worker, {[](void*) -> uint32_t { ThrowBadFormat(); }});
  // The item was submitted before the cancel, so its error must still appear in the result.
  callbacks.cancel(worker);
  // Static because the completion captures nothing and so can reach no local variable; it is set
  // back to 0 for a repeated run.
  static std::atomic<uint64_t> result;
  result = 0;
  const auto completion = [](uint64_t value, void*) { result = value, result.notify_one(); };
  callbacks.submitWait(worker, completion, nullptr);
  result.wait(0);
  // The error is in the upper half, as for an item that returns one, and the low bit is set after
  // the cancel. That bit also keeps the result from being 0, on which the wait above would go on.
  EXPECT_EQ(result, uint64_t{kErrorBadFormat} << 32 | 1);
  callbacks.destroy(worker);
}

// Runs a function given by the test, and notes whether the thread gave the job up without running
// it.
struct Job : zv_RawBackgroundTask {
  explicit Job(std::function<void()> work) : work(std::move(work)) {}
  void RunJob() override { work(); }
  void Abandoned() override { abandoned = true; }
  std::function<void()> work;
  bool abandoned = false;
};

TEST(BackgroundThread, RunsUrgentJobsFirstAndSurvivesFailures) {
  std::latch started(1), queued(1);
  std::vector<int> order;
  // Keeps the thread busy until the other jobs are queued, then fails, which must not end the
  // thread.
  Job failing([&] { started.count_down(), queued.wait(), ThrowBadFormat(); });
  Job cancelled([&] { order.push_back(0); });
  Job ordinary([&] { order.push_back(1); });
  Job urgent([&] { order.push_back(2); });
  cancelled.Cancel();

  // Declared after the jobs, so it ends before they are destroyed.
  zv_RawBackgroundThread thread("test");
  thread.Enqueue(failing);
  // From here the thread is held by the failing job, so the next three queue up behind it whatever
  // the timing.
  started.wait();
  thread.Enqueue(cancelled);
  thread.Enqueue(ordinary);
  thread.Enqueue(urgent, true);
  queued.count_down();

  EXPECT_EQ(ordinary.Wait(), kErrorNone);
  EXPECT_EQ(failing.Wait(), kErrorBadFormat);
  EXPECT_EQ(cancelled.Wait(), kErrorCancelled);
  // The urgent job was queued last but runs before the ordinary one, and the cancelled one never
  // adds its 0.
  EXPECT_THAT(order, ElementsAre(2, 1));
}

TEST(BackgroundThread, ShuttingDownCancelsTheRunningJobAndAbandonsTheRest) {
  std::latch started(1);
  Job running([&] {
    // Has no end of its own: it stops only when Sniff raises because the job has been cancelled.
    for (started.count_down();; std::this_thread::yield()) running.Sniffer().Sniff();
  });
  Job waiting([] { FAIL(); });
  {
    zv_RawBackgroundThread thread("test");
    thread.Enqueue(running);
    thread.Enqueue(waiting);
    // Were the thread to end before this job began, the job would be abandoned too rather than
    // stopped while running.
    started.wait();
  }
  EXPECT_EQ(running.Wait(), kErrorCancelled);
  EXPECT_EQ(waiting.CurrentState(), Job::State::kDone);
  EXPECT_EQ(waiting.Wait(), kErrorCancelled);
  EXPECT_TRUE(waiting.abandoned);
}

}  // namespace
