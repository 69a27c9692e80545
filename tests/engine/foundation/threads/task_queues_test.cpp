/*
 * Checks the task queues, the workers that run on them and the subjects that notify observers.
 * ResultOn() puts a function on a queue and returns a future, through which a test waits and
 * receives any exception. The low queue is filled with blocked jobs to show that the others still
 * move. The last worker test replaces the main dispatcher and the log, which are shared by the
 * process, and puts them back.
 */
#include "foundation/threads/task_queues.h"

#include <gmock/gmock.h>
#include <sys/resource.h>
#include <unistd.h>

#include <future>
#include <numeric>

#include "foundation/platform/log.h"
#include "foundation/platform/machine.h"
#include "support/raises.h"

namespace {

using namespace plinth;
using testing::ElementsAre;

template <typename Function>
auto ResultOn(TCQueue& queue, Function function) {
  // Shared because a packaged_task can be moved but not copied, while a lambda holding the pointer
  // can be copied.
  const auto task = std::make_shared<std::packaged_task<decltype(function())()>>(function);
  auto result = task->get_future();
  RunLambda(queue, [task] { (*task)(); });
  return result;
}

TEST(TaskQueueThreads, TheSerialQueueKeepsItsOrderPastAFailure) {
  std::vector<int> order;
  for (int i = 0; i < 200; ++i) {
    RunLambda(SerLogic(), [&order, i] {
      order.push_back(i);
      // Job 100 fails after adding its number, and the jobs after it must still run.
      Require(i != 100);
    });
  }
  // The queue runs one job at a time, so when this one has ended the 200 before it have too.
  ResultOn(SerLogic(), [] {}).get();
  std::vector<int> expected(200);
  std::iota(expected.begin(), expected.end(), 0);
  EXPECT_EQ(order, expected);
}

TEST(TaskQueueThreads, BackgroundWorkNeitherHoldsUpNorDemotesOtherWork) {
  std::promise<void> release;
  std::vector<std::future<void>> blocked;
  const auto niceness = [] { return getpriority(PRIO_PROCESS, gettid()); };
  // A thread on Linux starts with the niceness of the one that creates it, so work sent from the
  // low queue to the default one must not end up with the lowered value.
  EXPECT_EQ(ResultOn(ParLow(), [=] { return ResultOn(ParDef(), niceness).get(); }).get(), niceness());

  const std::shared_future<void> released = release.get_future().share();
  // Eight blocked jobs per processor are enough to occupy every processor, were the queues to
  // share their threads.
  for (uint32_t i = 0; i < 8 * ProcessorCount(true); ++i)
    blocked.push_back(ResultOn(ParLow(), [=] { released.wait(); }));
  ResultOn(ParDef(), [] {}).get();
  ResultOn(ParHigh(), [] {}).get();
  release.set_value();
  for (auto& work : blocked) work.get();
}

TEST(TaskQueueThreads, AWorkerMayScheduleItselfAgainAfterADelay) {
  struct Repeater : TCWorker {
    Repeater() : TCWorker("Repeater") {}
    // Runs 1 and 2 schedule the next one a millisecond later; run 3 reports the end.
    void Run() override { ++runs < 3 ? Schedule(nullptr, 0.001) : done.set_value(); }
    int runs = 0;
    std::promise<void> done;
  };
  const auto worker = std::make_shared<Repeater>();
  auto done = worker->done.get_future();
  worker->Enqueue(&ParHigh());
  done.get();
  EXPECT_EQ(worker->runs, 3);
}

TEST(TaskQueue, ARefusedWorkerIsIdleAgainAndAPendingOneIsSkipped) {
  int runs = 0;
  const auto worker = std::make_shared<TCLambdaWorker>("", "test", [&] { ++runs; });
  // A null queue means the main thread, which has no dispatcher yet. The refusal must also take
  // back the pending mark, or the worker could never be queued again.
  EXPECT_RAISES(kErrorProgram, worker->Enqueue(nullptr));
  EXPECT_FALSE(worker->IsPending());

  // Jobs are only collected, so the worker is still pending when it is queued a second time; that
  // call is skipped and logged.
  std::vector<std::function<void()>> posted;
  std::vector<std::string> log;
  SetMainDispatcher([&](auto job) { posted.push_back(job); });
  SetLogCallback([&](std::string_view text) { log.emplace_back(text); });
  SetTraceTasks(true);
  worker->Enqueue(nullptr);
  worker->Enqueue(&ParDef());
  for (const auto& job : posted) job();
  // The callbacks refer to locals of this test, so they are removed before those go.
  SetTraceTasks(false);
  SetLogCallback(nullptr);
  SetMainDispatcher(nullptr);

  EXPECT_EQ(runs, 1);
  EXPECT_THAT(log, ElementsAre("Task LambdaWorker skipped.  Cannot run task while it is pending on a queue\n",
                               testing::MatchesRegex("B SerMain\\(0x[0-9a-f]+\\): LambdaWorker from test\n")));
}

TEST(Subject, SkipsAnObserverThatLeavesDuringANotification) {
  struct Observer : TCObserver {
    explicit Observer(std::function<void()> action) : action(std::move(action)) {}
    void Notified(TCSubject&, RCObject*) override { action(); }
    std::function<void()> action;
  };
  std::string calls;
  Observer oldest([&] { calls += 'a'; });
  auto middle = std::make_unique<Observer>([&] { calls += 'b'; });
  // Destroys an observer that is still to be notified, so the subject must not call it afterwards.
  Observer newest([&] { calls += 'c', middle.reset(); });
  TCSubject subject;
  subject.Attach(std::make_unique<Observer>([&] { calls += 'z'; }));
  for (Observer* observer : {&oldest, middle.get(), &newest}) subject.AddObserver(*observer);
  subject.Notify(nullptr);
  // The latest added is called first: c, then a, then z, which was attached before the others. The
  // b is missing because its observer left.
  EXPECT_EQ(calls, "caz");
}

}  // namespace
