/*
 * Checks that an exception which no caller catches, whether from a start-up task, a slot or a
 * coroutine that was dropped, ends as a warning naming its source while the event loop goes on.
 * Each test announces the expected warnings before the failure can happen. It then shows that
 * something later still works: a menu opens, another timer fires or a second task ends.
 */
#include <QTimer>

#include <stdexcept>

#include "platform/async.h"
#include "shell/shell_test.h"

namespace test {
namespace {

using namespace Kiravo;

class UnhandledErrors : public ShellTest {
 protected:
  UnhandledErrors() {
    SkipFirstRun();
    SetApplicationSettingsForKey("privacy_dialog_seen", 1);
  }
};

TEST_F(UnhandledErrors, AStartUpTaskThatFailsIsReportedWithWhatRanAndTheWindowGoesOn) {
  // Each experiment is updated by a task of its own, so one failing service gives a separate
  // warning for each, besides the one for the sign-up variant.
  for (const char* experiment : {"kvow_new_make_kvo_app_default_iam_reorder", "kvow_show_text_with_icons_in_tool"}) {
    ExpectWarning(QString("Unhandled error in TargetExperiments::UpdateVariant of %1: the targeting service is down")
                      .arg(experiment));
  }
  ExpectWarning("Unhandled error in TargetExperiments::UpdateSignUpCrossVariant: the targeting service is down");
  // The service is asked during the start, so the failure must be set up before it.
  fDesktop.targetingFailure = "the targeting service is down";
  Start();
  Settle();
  Click("Settings");
  EXPECT_TRUE(WaitUntil([] { return Shows("Preferences"); }));
}

TEST_F(UnhandledErrors, WhatAHandlerConnectedInCodeThrowsIsReportedAndTheLoopGoesOn) {
  ExpectWarning("Unhandled error in the Timer event of QTimer \"probe\": the timer broke");
  QTimer timer;
  timer.setObjectName("probe");
  // A repeating timer would throw again and again, while only one warning is expected.
  timer.setSingleShot(true);
  QObject::connect(&timer, &QTimer::timeout, [] { throw std::runtime_error("the timer broke"); });
  timer.start(0);
  bool later = false;
  // This timer is due after the one that throws and can fire only if the loop has survived.
  QTimer::singleShot(1, [&later] { later = true; });
  EXPECT_TRUE(WaitUntil([&later] { return later; }));
}

TEST_F(UnhandledErrors, ATaskThatAConnectionDropsStillReportsItsFailureButNotTheEndOfItsOwner) {
  ExpectWarning("Unhandled error in a task that nobody awaited: the upload broke");
  // A copy shares its state with the original: the coroutine awaits a copy, and completing the
  // element of this array resumes it.
  const Completion<bool> resumes[2];
  int ended = 0;
  // The coroutine reaches its captures through this lambda object even after it has been
  // suspended, so `work` must outlive both tasks. That is why it is a local of the test and the
  // slots only refer to it.
  const auto work = [&resumes, &ended](bool ownerGoes) -> Task<> {
    Completion<bool> resume = resumes[ownerGoes ? 1 : 0];
    co_await resume;
    ++ended;
    // This ending is no failure: two tasks end by an exception, but just one warning is expected.
    if (ownerGoes) throw OwnerDestroyed();
    throw std::runtime_error("the upload broke");
  };
  QTimer timer;
  timer.setSingleShot(true);
  // Qt drops what a slot returns.
  QObject::connect(&timer, &QTimer::timeout, [&work] { return work(false); });
  QObject::connect(&timer, &QTimer::timeout, [&work] { return work(true); });
  timer.start(0);
  // The timer has to fire and both tasks have to reach their wait before they are resumed.
  Settle();
  for (const Completion<bool>& resume : resumes) resume.Complete(true);
  EXPECT_TRUE(WaitUntil([&ended] { return ended == 2; }));
  // `ended` is raised before the throw, so the report may still be on its way when the wait above
  // is over.
  Settle();
}

}  // namespace
}  // namespace test
