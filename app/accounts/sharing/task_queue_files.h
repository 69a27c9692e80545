#pragma once

#include <QByteArray>

#include <optional>

#include "accounts/sharing/task_objects.h"

namespace Kiravo {

// The queue files in the data-contract XML of earlier versions, which later ones must keep reading: UTF-8 without a
// declaration or indentation; a reader also takes UTF-16 with a byte-order mark. Readers throw `std::runtime_error`.

QByteArray WriteQueueXml(const TaskQueue& queue);
TaskQueue ReadQueueXml(const QByteArray& contents);

/// Nothing stands for a dropped record, which the file holds as a nil root.
QByteArray WritePendingStateXml(const std::optional<PendingTaskStateObject>& state);
std::optional<PendingTaskStateObject> ReadPendingStateXml(const QByteArray& contents);

}  // namespace Kiravo
