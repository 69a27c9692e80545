/*
 * Checks how a queue of share tasks is turned into XML and back, and how the manager that holds
 * such a queue runs it. The first tests work on the text and the file: exact output, foreign
 * input, refused input, and a writer killed in the middle of its work. The rest drive the single
 * manager instance through the app harness, where fDesktop sets the network state and collects the
 * toasts. A task enters by EnqueueTaskAsync or from a stored file, waits while offline, and leaves
 * the queue once it has been dealt with.
 */
#include <QProcess>
#include <QRandomGenerator>
#include <QTest>

#include <csignal>

#include "accounts/facebook/share_renditions.h"
#include "accounts/sharing/task_queue_files.h"
#include "accounts/sharing/task_queue_manager.h"
#include "harness/app_test.h"
#include "platform/failures.h"
#include "platform/files.h"
#include "platform/network_monitor.h"
#include "platform/package.h"

namespace test {
namespace {

using namespace Kiravo;
using TaskQueueFiles = testing::Test;
using TaskQueues = AppTest;

constexpr char kWriterVariable[] = "KIRAVO_QUEUE_WRITER_FILE";

TaskObject ShareTask(const QString& id, const QString& caption = "") {
  return {.mDictionary = TextDictionary{{"SHARE_ID", id}, {"SHARE_RESOURCE", "LOCAL"}, {"CAPTION", caption}},
          .mShareDestination = QString(TaskQueueManager::kFacebookDestination),
          .mTaskId = id};
}

QByteArray Contents(const QString& path) {
  QFile file(path);
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Pads the hexadecimal number with zeros to 32 digits and adds an underscore: 10 becomes 31 zeros,
// then a_.
QString IdOf(int number) { return QString("%1_").arg(number, 32, 16, QChar('0')); }

// Binds the prefix x for the items where WriteQueueXml uses d2p1, so a reader has to go by the
// namespace and not by the prefix.
QByteArray QueueFile(const QByteArray& items, const QByteArray& positions) {
  return R"(<QueueOfTaskObject_SwF4CFjK xmlns="http://schemas.datacontract.org/2004/07/System.Collections.Generic" )"
         R"(xmlns:i="http://www.w3.org/2001/XMLSchema-instance"><_array xmlns:x="http://schemas.datacontract.org/2004/07/FbComponent">)" +
         items + "</_array>" + positions + "</QueueOfTaskObject_SwF4CFjK>";
}

TEST_F(TaskQueueFiles, KeepTheRingBufferOfTheQueueAsItWas) {
  TaskQueue queue;
  EXPECT_EQ(
      WriteQueueXml(queue),
      R"(<QueueOfTaskObject_SwF4CFjK xmlns="http://schemas.datacontract.org/2004/07/System.Collections.Generic" )"
      R"(xmlns:i="http://www.w3.org/2001/XMLSchema-instance"><_array xmlns:d2p1="http://schemas.datacontract.org/2004/07/FbComponent"/>)"
      R"(<_head>0</_head><_size>0</_size>)"
      R"(<_tail>0</_tail><_version>0</_version></QueueOfTaskObject_SwF4CFjK>)");
  // One task in and out leaves four empty slots, with head and tail both moved on to 1. The
  // version is 3 after these two calls, so it is not a plain count of them.
  queue.Enqueue(ShareTask(IdOf(1), "a < b & \"c\""));
  queue.Dequeue();
  const QByteArray drained = WriteQueueXml(queue);
  EXPECT_EQ(drained.count(R"(<d2p1:TaskObject i:nil="true"/>)"), 4) << drained.toStdString();
  EXPECT_TRUE(
      drained.endsWith("<_head>1</_head><_size>0</_size><_tail>1</_tail><_version>3</_version>"
                       "</QueueOfTaskObject_SwF4CFjK>"));

  // Starts at slot 1 of four: tasks 2, 3 and 4 fill slots 1 to 3, and task 2 leaves. Tasks 5 and 6
  // wrap round to slots 0 and 1, so the ring is full with its head at 2 when task 7 makes it grow
  // to eight slots. The order of the tasks must survive that.
  for (int number = 2; number <= 8; ++number) {
    queue.Enqueue(ShareTask(IdOf(number), QString("caption %1").arg(number)));
    if (number == 4) queue.Dequeue();
  }
  TaskObject bare = ShareTask(IdOf(9));
  bare.mDictionary.reset();
  bare.doNotShowNotification = true;
  queue.Enqueue(bare);
  ASSERT_EQ(queue.Slots().size(), 8);
  const QByteArray written = WriteQueueXml(queue);
  EXPECT_TRUE(written.contains(R"(<d2p1:mDictionary i:nil="true"/>)"));
  const TaskQueue read = ReadQueueXml(written);
  EXPECT_EQ(read.Tasks(), queue.Tasks());
  EXPECT_EQ(read.Tasks().first().mTaskId, IdOf(3));
  EXPECT_EQ(read.Version(), queue.Version());
  // Equal bytes also prove that head, tail and the empty slots came back, which equal tasks alone
  // would not.
  EXPECT_EQ(WriteQueueXml(read), written);

  // Another writer's prefixes, spacing and encoding, an unknown member and a text given by reference.
  const QByteArray foreign = QueueFile(
      R"(<x:TaskObject xmlns:z="http://schemas.microsoft.com/2003/10/Serialization/"> <x:unknown><x:mTaskId>no</x:mTaskId></x:unknown>)"
      R"(<x:mShareDestination z:Id="1">SOURCE_Facebook</x:mShareDestination><x:mTaskId>)" +
          IdOf(5).toUtf8() + R"(</x:mTaskId></x:TaskObject><x:TaskObject i:nil="true"/>)",
      "<_head> 0 </_head><_size>1</_size><_tail>1</_tail><_version>7</_version>");
  const QString utf16 = QString::fromUtf8(foreign);
  // The same text as UTF-16 with a byte order mark. FF FE means little-endian, while utf16() gives
  // units in the host's order, so this needs a little-endian host.
  QByteArray wide("\xFF\xFE", 2);
  wide.append(reinterpret_cast<const char*>(utf16.utf16()), utf16.size() * 2);
  for (const QByteArray& contents : {foreign, wide}) {
    const TaskQueue other = ReadQueueXml(contents);
    ASSERT_EQ(other.Count(), 1);
    EXPECT_EQ(other.Peek().mTaskId, IdOf(5));
    EXPECT_EQ(other.Peek().mShareDestination, "SOURCE_Facebook");
    EXPECT_FALSE(other.Peek().mDictionary);
  }
}

TEST_F(TaskQueueFiles, RefuseWhatNoQueueCanHold) {
  const QByteArray task = "<x:TaskObject><x:mTaskId>" + IdOf(1).toUtf8() + "</x:mTaskId></x:TaskObject>";
  // A full ring of one slot has its tail back at 0, since (0 + 1) mod 1 is 0.
  const QByteArray one = "<_head>0</_head><_size>1</_size><_tail>0</_tail>";
  // A size of 2 is more than one slot can hold, and a tail of 1 points past slot 0. A nil slot is
  // refused here because _size counts it as a task. Cutting nine bytes takes SwF4CFjK> away and
  // leaves the closing tag unfinished.
  const std::pair<QByteArray, std::string> cases[] = {
      {QueueFile(R"(<x:TaskObject><x:skipThisAsTheUserHasLoggedOut i:nil="true"/></x:TaskObject>)", one),
       "ValueType 'System.Boolean' cannot be null."},
      {QueueFile(task, R"(<_head i:nil="true"/>)"), "ValueType 'System.Int32' cannot be null."},
      {QueueFile(task, "<_head>0</_head><_size>2</_size><_tail>0</_tail>"), "outside"},
      {QueueFile(task, "<_head>0</_head><_size>1</_size><_tail>1</_tail>"), "outside"},
      {QueueFile(R"(<x:TaskObject i:nil="true"/>)", one), "missing"},
      {QueueFile(task, "<_head>zero</_head>"), "integer"},
      {QueueFile(task, one).chopped(9), "Premature end"},
      {"<PendingTaskStateObject/>", "Not a task queue"},
  };
  for (const auto& [contents, message] : cases) {
    SCOPED_TRACE(contents.toStdString());
    try {
      ReadQueueXml(contents);
      ADD_FAILURE() << "Read";
    } catch (const std::runtime_error& error) {
      EXPECT_THAT(error.what(), testing::HasSubstr(message));
    }
  }
}

// No state and a state with nothing in it must stay apart: the first is a nil root element and
// reads as nullopt, the second comes back as a default object.
TEST_F(TaskQueueFiles, KeepThePendingStateOrItsAbsence) {
  EXPECT_EQ(ReadPendingStateXml(WritePendingStateXml(std::nullopt)), std::nullopt);
  EXPECT_TRUE(
      WritePendingStateXml(std::nullopt)
          .contains(
              R"(<PendingTaskStateObject xmlns="http://schemas.datacontract.org/2004/07/FbComponent" xmlns:i="http://www.w3.org/2001/XMLSchema-instance" i:nil="true"/>)"));
  const PendingTaskStateObject state{.mDictionary = AnyDictionary{{"count", {"int", "3"}}, {"none", {}}},
                                     .mProperties = TextDictionary{{"SHARE_ID", IdOf(1)}, {"gone", std::nullopt}},
                                     .mTaskId = IdOf(1)};
  EXPECT_EQ(ReadPendingStateXml(WritePendingStateXml(state)), state);
  EXPECT_EQ(ReadPendingStateXml(WritePendingStateXml(PendingTaskStateObject())), PendingTaskStateObject());
}

// Run by the test below in a process of its own, which it kills: writes ever longer queues.
TEST_F(TaskQueueFiles, WriterThatIsKilled) {
  const QString path = qEnvironmentVariable(kWriterVariable);
  if (path.isEmpty()) GTEST_SKIP() << "Runs only as the writer of the test that kills it";
  TaskQueue queue;
  // Has no end of its own. The queue gains a task before each write and loses none, so the count
  // in the file can only rise, which the parent process relies on.
  for (int number = 1;; ++number) {
    queue.Enqueue(ShareTask(IdOf(number), QString(number % 50, 'x')));
    WriteFileAtomically(path, WriteQueueXml(queue));
  }
}

TEST_F(TaskQueueFiles, SurviveAKillAtAnyMoment) {
  // In this process's own home, which also takes the home folders that the killed writers cannot remove.
  const QString home = qEnvironmentVariable("HOME");
  const QString path = home + "/queue.xml";
  for (int run = 0; run < 6; ++run) {
    // A file left by the run before would already hold two tasks and end the wait below before
    // this writer had written anything.
    QFile::remove(path);
    QProcess writer;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(kWriterVariable, path);
    environment.insert("TMPDIR", home);
    writer.setProcessEnvironment(environment);
    writer.start(QCoreApplication::applicationFilePath(), {"--gtest_filter=TaskQueueFiles.WriterThatIsKilled"});
    ASSERT_TRUE(writer.waitForStarted());
    // Once the writer is replacing the file again and again, at any moment.
    const auto tasksWritten = [&] {
      // A missing file counts as no tasks. A half-written one would make ReadQueueXml throw and
      // fail the test, so this poll is a check too.
      QFile file(path);
      return file.open(QIODevice::ReadOnly) ? ReadQueueXml(file.readAll()).Count() : 0;
    };
    // Two tasks mean that the first file has been replaced at least once, so the kill does not
    // fall on its creation.
    ASSERT_TRUE(WaitUntil([&] { return tasksWritten() >= 2; }));
    // Waits 5 to 59 ms, as the upper bound is left out, so that the kill can hit a different step
    // of the write in each run.
    QTest::qWait(QRandomGenerator::global()->bounded(5, 60));
    ::kill(static_cast<pid_t>(writer.processId()), SIGKILL);
    writer.waitForFinished();
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const TaskQueue queue = ReadQueueXml(file.readAll());
    EXPECT_GE(queue.Count(), 2);
  }
  QFile::remove(path);
}

class ShareQueue : public AppTest {
 protected:
  static TaskQueueManager& Manager() { return TaskQueueManager::GetInstance(); }

  /// Writes the renditions of a share, as the edit page does.
  static void WriteRenditions(const QString& id, const QStringList& names = {"2048_Edited", "Edited", "Full_Edited"}) {
    QDir().mkpath(ShareRenditionFolder());
    for (const QString& name : names) WriteFileAtomically(GetShareRenditionPath(id, name), "jpeg");
  }

  static QString FilePath(const char* name) { return TaskQueueManager::FolderPath() + '/' + name; }

  // An idle state alone is not enough, as work may still be on the thread pool; Settle comes last,
  // for what that work hands back. A failed assertion leaves this helper but not the test that
  // called it.
  void WaitUntilIdle() {
    ASSERT_TRUE(WaitUntil([] { return Manager().RunningState() == PendingTaskRunningType::KvoNone; }));
    QThreadPool::globalInstance()->waitForDone();
    Settle();
  }
};

TEST_F(ShareQueue, RunsTheSharesInTurnAndNeverSaysThatAPictureWasSent) {
  fDesktop.online = false;
  // Task 1 gets pictures and task 2 gets none, so the two end in different toasts, which also show
  // the order they ran in.
  WriteRenditions(IdOf(1));
  Detach(Manager().EnqueueTaskAsync(ShareTask(IdOf(1)), TaskType::KvoShare), "EnqueueTaskAsync");
  Detach(Manager().EnqueueTaskAsync(ShareTask(IdOf(2)), TaskType::KvoShare), "EnqueueTaskAsync");
  ASSERT_TRUE(WaitUntil([] { return QFile::exists(FilePath(TaskQueueManager::kShareQueueFile)); }));
  Settle();
  EXPECT_EQ(Manager().ShareQueue().Count(), 2);
  EXPECT_TRUE(fDesktop.toasts.isEmpty());

  // The tasks wait in their file for the next run, which is online.
  Quit();
  fDesktop.online = true;
  Detach(Manager().InitializeAsync(), "InitializeAsync");
  ASSERT_TRUE(WaitUntil([&] { return fDesktop.toasts.size() == 2; }));
  WaitUntilIdle();
  ASSERT_EQ(fDesktop.toasts.size(), 2);
  EXPECT_EQ(fDesktop.toasts[0].heading, "Not shared");
  EXPECT_EQ(fDesktop.toasts[1].heading, "Upload Failed.");
  EXPECT_EQ(fDesktop.toasts[1].text, "File is not avaiable.");
  // Of the three renditions, 2048_Edited goes once the task is done, and the other two stay.
  EXPECT_FALSE(QFile::exists(GetShareRenditionPath(IdOf(1), "2048_Edited")));
  EXPECT_TRUE(QFile::exists(GetShareRenditionPath(IdOf(1), "Edited")));
  EXPECT_TRUE(QFile::exists(GetShareRenditionPath(IdOf(1), "Full_Edited")));
  EXPECT_EQ(ReadQueueXml(Contents(FilePath(TaskQueueManager::kShareQueueFile))).Count(), 0);
}

TEST_F(ShareQueue, StartsWhenTheNetworkComesBackAndDropsTasksThatMustNotRun) {
  fDesktop.online = false;
  // The id ../../keep below climbs out of the folder it is resolved in; this file must still be
  // there at the end.
  const QString outside = Package::LocalFolder() + "/keep.jpg";
  WriteFileAtomically(outside, "mine");
  WriteRenditions(IdOf(1));
  WriteRenditions(IdOf(3));
  TaskQueue stored;
  TaskObject skipped = ShareTask(IdOf(1));
  skipped.skipThisAsTheUserHasLoggedOut = true;
  stored.Enqueue(skipped);
  stored.Enqueue(ShareTask("../../keep"));
  stored.Enqueue(ShareTask(IdOf(3)));
  WriteFileAtomically(FilePath(TaskQueueManager::kShareQueueFile), WriteQueueXml(stored));

  Detach(Manager().InitializeAsync(), "InitializeAsync");
  ASSERT_TRUE(WaitUntil([] { return Manager().ShareQueue().Count() == 3; }));
  Settle();
  EXPECT_EQ(Manager().RunningState(), PendingTaskRunningType::KvoNone);

  // StatusChanged carries no value, so the new state has to be in place before the signal is sent.
  fDesktop.online = true;
  emit Service<NetworkMonitor>().StatusChanged();
  ASSERT_TRUE(WaitUntil([] { return Manager().ShareQueue().IsEmpty(); }));
  WaitUntilIdle();
  EXPECT_EQ(fDesktop.toasts.size(), 1);
  EXPECT_FALSE(QFile::exists(GetShareRenditionPath(IdOf(1), "2048_Edited")));
  EXPECT_FALSE(QFile::exists(GetShareRenditionPath(IdOf(3), "2048_Edited")));
  EXPECT_TRUE(QFile::exists(outside));
  EXPECT_FALSE(Manager().PendingState());
}

TEST_F(ShareQueue, ADamagedFileStopsNeitherTheQueueNorTheApplication) {
  SkipFirstRun();
  WriteFileAtomically(FilePath(TaskQueueManager::kShareQueueFile), "<QueueOfTaskObject_SwF4CFjK><_arr");
  // The size is given because the bytes begin with a zero, where a plain C string would end and
  // leave the file empty.
  WriteFileAtomically(FilePath(TaskQueueManager::kPendingStateFile), QByteArray("\0\xff\xfe<", 4));
  Start();
  EXPECT_EQ(CurrentPageType(), "Kiravo.MainPage");
  WaitUntilIdle();
  Detach(Manager().EnqueueTaskAsync(ShareTask(IdOf(4)), TaskType::KvoShare), "EnqueueTaskAsync");
  ASSERT_TRUE(WaitUntil([&] { return fDesktop.toasts.size() == 1; }));
  WaitUntilIdle();
  Quit();
  // Reading without an exception shows that a whole queue has taken the place of the text that was
  // cut off.
  EXPECT_EQ(ReadQueueXml(Contents(FilePath(TaskQueueManager::kShareQueueFile))).Count(), 0);
}

}  // namespace
}  // namespace test
