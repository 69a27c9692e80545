/*
 * Keeps tasks in a ring buffer and looks up texts in ordered dictionaries. Enqueue writes at fTail
 * and Dequeue empties the slot at fHead, both stepping on with wrap-around. In a full buffer the
 * two positions coincide just as in an empty one, so fSize tells the cases apart.
 */
#include "accounts/sharing/task_objects.h"

namespace Kiravo {
namespace {

constexpr int kSmallestGrowth = 4;

}  // namespace

QString ValueOf(const std::optional<TextDictionary>& dictionary, const QString& key) {
  if (!dictionary) return {};
  for (const auto& [name, value] : *dictionary) {
    // With duplicate keys the first entry decides, even when its value is null.
    if (name == key) return value.value_or(QString());
  }
  return {};
}

void TaskQueue::Grow() {
  const int capacity = static_cast<int>(fSlots.size());
  // Capacity 0 becomes 4, then 8; a loaded buffer of 3 becomes 7, as 3 + 4 exceeds 3 * 2.
  QList<std::optional<TaskObject>> buffer(std::max(capacity * 2, capacity + kSmallestGrowth));
  // Lays the tasks out from slot 0, oldest first: with capacity 4 and head 3, slots 3, 0, 1, 2
  // move to 0, 1, 2, 3.
  for (int i = 0; i < fSize; ++i) buffer[i] = fSlots[(fHead + i) % capacity];
  fSlots = std::move(buffer);
  fHead = 0;
  fTail = fSize == fSlots.size() ? 0 : fSize;
  ++fVersion;
}

void TaskQueue::Enqueue(const TaskObject& task) {
  if (fSize == fSlots.size()) Grow();
  fSlots[fTail] = task;
  fTail = (fTail + 1) % static_cast<int>(fSlots.size());
  ++fSize;
  ++fVersion;
}

const TaskObject& TaskQueue::Peek() const {
  if (fSize == 0) throw std::out_of_range("The queue is empty");
  return *fSlots[fHead];
}

TaskObject TaskQueue::Dequeue() {
  TaskObject task = Peek();
  fSlots[fHead].reset();
  fHead = (fHead + 1) % static_cast<int>(fSlots.size());
  --fSize;
  ++fVersion;
  return task;
}

QList<TaskObject> TaskQueue::Tasks() const {
  QList<TaskObject> tasks;
  for (int i = 0; i < fSize; ++i) tasks << *fSlots[(fHead + i) % fSlots.size()];
  return tasks;
}

TaskQueue TaskQueue::FromBuffer(QList<std::optional<TaskObject>> buffer, int head, int size, int tail, int version) {
  const int capacity = static_cast<int>(buffer.size());
  // Capacity 0 is handled apart to avoid a remainder by zero. With capacity 4, head 3 and size 2
  // the tail must be (3 + 2) % 4 = 1.
  const bool fits =
      capacity == 0 ? head == 0 && size == 0 && tail == 0
                    : head >= 0 && head < capacity && size >= 0 && size <= capacity && tail == (head + size) % capacity;
  if (!fits) throw std::invalid_argument("The positions of the queue lie outside its buffer");
  TaskQueue queue;
  queue.fSlots = std::move(buffer);
  queue.fHead = head;
  queue.fSize = size;
  queue.fTail = tail;
  queue.fVersion = version;
  for (int i = 0; i < size; ++i) {
    if (!queue.fSlots[(head + i) % capacity]) throw std::invalid_argument("A task of the queue is missing");
  }
  return queue;
}

}  // namespace Kiravo
