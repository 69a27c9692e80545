#pragma once

#include <QList>
#include <QPair>
#include <QString>

#include <optional>
#include <stdexcept>

namespace Kiravo {

enum class TaskType { KvoSave = 0, KvoShare = 1 };
enum class PendingTaskRunningType { KvoSave = 0, KvoShare = 1, KvoNone = 2 };

/// Entries in the order in which they were added; a value may be null.
using TextDictionary = QList<QPair<QString, std::optional<QString>>>;

/// A value of any type, as the file gives it: the name of its schema type, and its text.
struct AnyValue {
  QString typeName;
  std::optional<QString> text;
  bool operator==(const AnyValue&) const = default;
};
using AnyDictionary = QList<QPair<QString, AnyValue>>;

/// The text of the key in the dictionary; empty when it is missing or null.
QString ValueOf(const std::optional<TextDictionary>& dictionary, const QString& key);

/// A task that waits in a queue, across restarts.
struct TaskObject {
  bool doNotShowNotification = false;
  /// "SHARE_ID", "SHARE_RESOURCE" and "CAPTION".
  std::optional<TextDictionary> mDictionary;
  /// "SOURCE_Facebook".
  std::optional<QString> mShareDestination;
  /// A share id.
  std::optional<QString> mTaskId;
  /// A task that reaches the head with this set is dropped with its files.
  bool skipThisAsTheUserHasLoggedOut = false;
  bool operator==(const TaskObject&) const = default;
};

struct PendingTaskStateObject {
  std::optional<AnyDictionary> mDictionary;
  std::optional<TextDictionary> mProperties;
  std::optional<QString> mTaskId;
  bool operator==(const PendingTaskStateObject&) const = default;
};

/// A first-in, first-out queue kept in a ring buffer, whose slots, positions and count of changes are what its file
/// holds. The buffer starts empty and doubles when full, by at least four slots.
class TaskQueue {
 public:
  int Count() const { return fSize; }
  bool IsEmpty() const { return fSize == 0; }

  void Enqueue(const TaskObject& task);
  /// Throws `std::out_of_range` on an empty queue.
  const TaskObject& Peek() const;
  TaskObject Dequeue();

  /// The tasks, oldest first.
  QList<TaskObject> Tasks() const;

  /// Throws `std::invalid_argument` unless the positions fit the slots and every task of the queue is there.
  static TaskQueue FromBuffer(QList<std::optional<TaskObject>> buffer, int head, int size, int tail, int version);
  const QList<std::optional<TaskObject>>& Slots() const { return fSlots; }
  int Head() const { return fHead; }
  int Tail() const { return fTail; }
  int Version() const { return fVersion; }

 private:
  void Grow();

  QList<std::optional<TaskObject>> fSlots;
  int fHead = 0;
  int fSize = 0;
  int fTail = 0;
  int fVersion = 0;
};

}  // namespace Kiravo
