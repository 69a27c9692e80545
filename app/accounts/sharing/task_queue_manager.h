#pragma once

#include <QObject>
#include <QThreadPool>

#include <optional>

#include "accounts/sharing/task_objects.h"
#include "platform/async.h"

namespace Kiravo {

/// Runs the shares that the user asked for one after another while the machine is online, and keeps those that wait
/// in files, so that they survive the end of the application. A second queue, of save tasks, is kept the same way,
/// though nothing fills it. Interface thread only.
class TaskQueueManager : public QObject {
  Q_OBJECT

 public:
  static constexpr char kFacebookDestination[] = "SOURCE_Facebook";
  static constexpr char kShareQueueFile[] = "ShareQueueList.xml";
  static constexpr char kSaveQueueFile[] = "SaveQueueList.xml";
  static constexpr char kPendingStateFile[] = "PendingState.xml";

  static TaskQueueManager& GetInstance();
  /// The folder of the files.
  static QString FolderPath();

  TaskQueueManager();

  /// Reads the share queue and the pending state back, then goes on with the shares.
  Task<> InitializeAsync();
  Task<> EnqueueTaskAsync(TaskObject task, TaskType kind);
  /// Starts the share at the head of the queue, unless a task runs, the queue is empty or the machine is offline.
  Task<> ProcessPendingShareTasksAsync();
  /// Ends the task at the head of the queue when it has that id, and starts the next.
  Task<> ReportShareResult(QString shareId, QString message);
  /// Nothing processes save tasks.
  void ProcessPendingSaveTasksAsync() {}

  Task<> SaveQueuesInBackground(TaskType kind);
  Task<> LoadQueuesInBackground(TaskType kind);
  Task<> SavePendingStateInBackground();
  Task<> LoadPendingStateInBackground();
  /// Writes the share queue before the application ends, once the writes under way have landed.
  void SaveShareQueueNow();

  void OnNetworkStatusChanged();

  PendingTaskRunningType RunningState() const { return fRunningState; }
  const TaskQueue& ShareQueue() const { return fShareQueue; }
  const std::optional<PendingTaskStateObject>& PendingState() const { return fPendingState; }

 private:
  void StartShareTask(const TaskObject& task);
  void OnShareCompleted(const QString& shareId, const QString& message);
  TaskQueue* QueueOf(TaskType kind);
  /// Replaces the file in the background; the writes of one manager land in the order in which they were asked.
  Task<> Write(QString fileName, QByteArray contents);

  TaskQueue fShareQueue;
  TaskQueue fSaveQueue;
  std::optional<PendingTaskStateObject> fPendingState = PendingTaskStateObject();
  PendingTaskRunningType fRunningState = PendingTaskRunningType::KvoNone;
  QMetaObject::Connection fShareCompletion;
  QThreadPool fWriter;
};

}  // namespace Kiravo
