/*
 * Runs queued tasks one at a time and keeps the share queue and the pending state in files across
 * restarts. ProcessPendingShareTasksAsync claims fRunningState and starts the share at the head;
 * its end reaches OnShareCompleted, and ReportShareResult removes the task, frees the state and
 * processes again. Start-up, a new task and a return of the network lead to the same processing. A
 * share remains at the head while it runs, so the saved queue still holds it if the application
 * ends meanwhile.
 */
#include "accounts/sharing/task_queue_manager.h"

#include <QFile>

#include "accounts/connection_ids.h"
#include "accounts/facebook/fb_connection.h"
#include "accounts/facebook/share_renditions.h"
#include "accounts/sharing/task_queue_files.h"
#include "platform/failures.h"
#include "platform/files.h"
#include "platform/network_monitor.h"
#include "platform/package.h"
#include "platform/service_locator.h"
#include "services/app_utility.h"
#include "services/localized_strings.h"

namespace Kiravo {
namespace {

/// The contents of the file; nothing when it is missing or empty.
std::optional<QByteArray> ReadQueueFile(const QString& path) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) return std::nullopt;
  QByteArray contents = file.readAll();
  if (contents.isEmpty()) return std::nullopt;
  return contents;
}

bool IsOnline() { return AppUtility::IsInternetAvailable(AppUtility::WhenOffline::kStaySilent); }

}  // namespace

TaskQueueManager& TaskQueueManager::GetInstance() { return Service<TaskQueueManager>(); }

QString TaskQueueManager::FolderPath() { return Package::LocalFolder() + "/TaskQueueManager"; }

TaskQueueManager::TaskQueueManager() {
  // A single thread runs the writes in the order they were queued, so an older copy of a file
  // cannot replace a newer one.
  fWriter.setMaxThreadCount(1);
  connect(&Service<NetworkMonitor>(), &NetworkMonitor::StatusChanged, this, &TaskQueueManager::OnNetworkStatusChanged);
}

Task<> TaskQueueManager::InitializeAsync() {
  co_await WhileAlive(this, LoadQueuesInBackground(TaskType::KvoShare));
  co_await WhileAlive(this, LoadPendingStateInBackground());
  Detach(ProcessPendingShareTasksAsync(), "TaskQueueManager::ProcessPendingShareTasksAsync");
}

TaskQueue* TaskQueueManager::QueueOf(TaskType kind) {
  switch (kind) {
    case TaskType::KvoShare: return &fShareQueue;
    case TaskType::KvoSave: return &fSaveQueue;
  }
  return nullptr;
}

Task<> TaskQueueManager::EnqueueTaskAsync(TaskObject task, TaskType kind) {
  if (TaskQueue* queue = QueueOf(kind)) queue->Enqueue(task);
  if (kind == TaskType::KvoShare) co_await WhileAlive(this, SaveQueuesInBackground(TaskType::KvoShare));
  Detach(ProcessPendingShareTasksAsync(), "TaskQueueManager::ProcessPendingShareTasksAsync");
}

Task<> TaskQueueManager::ProcessPendingShareTasksAsync() {
  // The state works as a lock: while a task runs, further calls return here, and ReportShareResult
  // calls again once the task has ended.
  if (fRunningState != PendingTaskRunningType::KvoNone) co_return;
  if (!fSaveQueue.IsEmpty()) {
    fRunningState = PendingTaskRunningType::KvoSave;
    ProcessPendingSaveTasksAsync();
    co_return;
  }
  // Offline, the queue is left as it is until OnNetworkStatusChanged calls again.
  if (fShareQueue.IsEmpty() || !IsOnline()) co_return;
  // Claimed before the first wait, so that no other call starts a task meanwhile.
  fRunningState = PendingTaskRunningType::KvoShare;
  std::optional<TaskObject> current;
  // Drops tasks from the head until one can run. That one is copied, not dequeued.
  while (!current && !fShareQueue.IsEmpty()) {
    const TaskObject& head = fShareQueue.Peek();
    // A copy, because Dequeue resets the slot that head refers to.
    const QString id = head.mTaskId.value_or(QString());
    if (head.skipThisAsTheUserHasLoggedOut || !IsShareId(id)) {
      DeleteShareRenditionFiles(id);
      fShareQueue.Dequeue();
      fPendingState.reset();
    } else {
      current = head;
    }
  }
  co_await WhileAlive(this, SavePendingStateInBackground());
  co_await WhileAlive(this, SaveQueuesInBackground(TaskType::KvoShare));
  if (!current) {
    fRunningState = PendingTaskRunningType::KvoNone;
  } else if (fRunningState == PendingTaskRunningType::KvoShare) {
    // The network may have gone during the two writes above, which sets the state to KvoNone. The
    // task is then not started and waits at the head.
    StartShareTask(*current);
  }
}

void TaskQueueManager::StartShareTask(const TaskObject& task) {
  const QString id = task.mTaskId.value_or(QString());
  if (task.mShareDestination != kFacebookDestination) {
    // Nothing could run it, and a task that never ends would hold up every one behind it.
    OnShareCompleted(id, FBConnection::kSharingUnavailable);
    return;
  }
  FBConnection& facebook = FBConnection::GetInstance();
  // Removes the connection of an earlier share, so that one completion does not arrive twice.
  disconnect(fShareCompletion);
  fShareCompletion =
      connect(&facebook, &FBConnection::FBShareCompletionHandlerEvent, this, &TaskQueueManager::OnShareCompleted);
  Detach(facebook.UploadImageToFBCreateAsset(id), "UploadImageToFBCreateAsset, from TaskQueueManager::StartShareTask");
}

void TaskQueueManager::OnShareCompleted(const QString& shareId, const QString& message) {
  disconnect(fShareCompletion);
  Detach(ReportShareResult(shareId, message), "TaskQueueManager::ReportShareResult");
  DeleteShareRenditionFiles(shareId);
}

Task<> TaskQueueManager::ReportShareResult(QString shareId, QString message) {
  // The id is compared so that a result for another share cannot remove the task at the head.
  if (fRunningState == PendingTaskRunningType::KvoShare && !fShareQueue.IsEmpty() &&
      fShareQueue.Peek().mTaskId == shareId) {
    if (fShareQueue.Peek().mShareDestination == kFacebookDestination) {
      if (message == FBConnection::kFileNotAvailable) {
        ShowToastWithImage("Upload Failed.", "File is not avaiable.");
      } else if (message == FBConnection::kSharingUnavailable) {
        ShowToastWithImage(GetResourceString("FB_SHARING_UNAVAILABLE_TITLE"),
                           GetResourceString("FB_SHARING_UNAVAILABLE_MSG"));
      }
    }
    fShareQueue.Dequeue();
    // Leaves an empty record rather than none: the file then has a root with nil members, whereas
    // a reset state is written as a nil root.
    if (fPendingState) *fPendingState = PendingTaskStateObject();
    co_await WhileAlive(this, SavePendingStateInBackground());
    co_await WhileAlive(this, SaveQueuesInBackground(TaskType::KvoShare));
  } else if (fRunningState == PendingTaskRunningType::KvoSave && !fSaveQueue.IsEmpty() &&
             fSaveQueue.Peek().mTaskId == shareId) {
    fSaveQueue.Dequeue();
  }
  // Freed before processing again, which would otherwise return at its first test.
  fRunningState = PendingTaskRunningType::KvoNone;
  Detach(ProcessPendingShareTasksAsync(), "TaskQueueManager::ProcessPendingShareTasksAsync");
}

void TaskQueueManager::OnNetworkStatusChanged() {
  if (IsOnline()) {
    Detach(ProcessPendingShareTasksAsync(), "TaskQueueManager::ProcessPendingShareTasksAsync");
  } else if (fRunningState == PendingTaskRunningType::KvoShare) {
    // Gives up the claim, so that the call made when the network returns is not turned away.
    fRunningState = PendingTaskRunningType::KvoNone;
  }
}

Task<> TaskQueueManager::Write(QString fileName, QByteArray contents) {
  Completion<bool> written;
  const QString path = FolderPath() + '/' + fileName;
  fWriter.start([path, contents, written] { written.Complete(WriteFileAtomically(path, contents)); });
  co_await written;
}

Task<> TaskQueueManager::SaveQueuesInBackground(TaskType kind) {
  const TaskQueue* queue = QueueOf(kind);
  if (!queue) co_return;
  // The XML is built here, before the write is queued, so the writer thread gets a finished copy
  // and does not read a queue that may be changing.
  co_await Write(kind == TaskType::KvoShare ? kShareQueueFile : kSaveQueueFile, WriteQueueXml(*queue));
}

Task<> TaskQueueManager::SavePendingStateInBackground() {
  co_await Write(kPendingStateFile, WritePendingStateXml(fPendingState));
}

Task<> TaskQueueManager::LoadQueuesInBackground(TaskType kind) {
  if (!QueueOf(kind)) co_return;
  const QString path = FolderPath() + '/' + (kind == TaskType::KvoShare ? kShareQueueFile : kSaveQueueFile);
  const auto read = [path]() -> std::optional<TaskQueue> {
    const std::optional<QByteArray> contents = ReadQueueFile(path);
    if (!contents) return std::nullopt;
    try {
      return ReadQueueXml(*contents);
    } catch (const std::runtime_error& error) {
      qInfo("Ignored a damaged task queue: %s", error.what());
      return std::nullopt;
    }
  };
  const std::optional<TaskQueue> queue = co_await WhileAlive(this, RunInBackground(read));
  // A missing, empty or damaged file leaves the queue in memory as it is.
  if (queue) *QueueOf(kind) = *queue;
}

Task<> TaskQueueManager::LoadPendingStateInBackground() {
  const QString path = FolderPath() + '/' + kPendingStateFile;
  using Loaded = std::optional<std::optional<PendingTaskStateObject>>;
  const auto read = [path]() -> Loaded {
    const std::optional<QByteArray> contents = ReadQueueFile(path);
    if (!contents) return std::nullopt;
    try {
      return ReadPendingStateXml(*contents);
    } catch (const std::runtime_error& error) {
      qInfo("Ignored a damaged pending state: %s", error.what());
      return std::nullopt;
    }
  };
  const Loaded state = co_await WhileAlive(this, RunInBackground(read));
  // The outer optional is empty when the file could not be used, and the state is kept. When it
  // holds an empty inner one, the file recorded a dropped state, which replaces the current one.
  if (state) fPendingState = *state;
}

void TaskQueueManager::SaveShareQueueNow() {
  // Blocks until the queued writes are done, so that none of them can land after this one and
  // bring back an older queue.
  fWriter.waitForDone();
  const QString path = FolderPath() + '/' + kShareQueueFile;
  // Tests the slots, not the count: a queue that has been emptied still has slots and must be
  // written, or its finished tasks would return from the old file. A queue without slots is
  // written only over an existing file.
  if (fShareQueue.Slots().isEmpty() && !QFile::exists(path)) return;
  WriteFileAtomically(path, WriteQueueXml(fShareQueue));
}

}  // namespace Kiravo
