/*
 * Holds the settings in memory, loaded once from a JSON file, and writes the whole map back from a
 * worker thread after a change. The mutex guards the map and the save flag, but is not held during
 * the disk write, so readers never wait for the disk.
 */
#include "platform/local_settings.h"

#include <QJsonDocument>
#include <QStandardPaths>

#include <utility>

#include "platform/files.h"
#include "platform/package.h"

namespace Kiravo {

LocalSettings::LocalSettings() : fValues(ReadJsonFile(fPath).toVariantMap()) {
  // JSON has one kind of number; the whole ones come back as 64-bit integers.
  for (QVariant& value : fValues) {
    // Typed readers compare the exact type, so a stored 7 must be an int again; 5000000000 does
    // not fit and stays 64-bit.
    if (value.typeId() == QMetaType::LongLong && std::in_range<int>(value.toLongLong())) value = value.toInt();
  }
  // With one thread, an older snapshot cannot be written over a newer one.
  fWriter.setMaxThreadCount(1);
}

LocalSettings::~LocalSettings() { fWriter.waitForDone(); }

QString LocalSettings::FilePath() {
  return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) + '/' + Package::kFamilyName +
         "/settings.json";
}

QVariant LocalSettings::Value(const QString& key) const {
  const std::lock_guard lock(fMutex);
  return fValues.value(key);
}

void LocalSettings::SetValue(const QString& key, const QVariant& value) {
  const std::lock_guard lock(fMutex);
  QVariant& stored = fValues[key];
  // The types are compared too, since QVariant finds 1 and 1.0 equal.
  if (stored.metaType() == value.metaType() && stored == value) return;
  stored = value;
  ScheduleSave();
}

void LocalSettings::Remove(const QString& key) {
  const std::lock_guard lock(fMutex);
  if (fValues.remove(key)) ScheduleSave();
}

void LocalSettings::ScheduleSave() {
  if (!std::exchange(fSaveScheduled, true)) fWriter.start([this] { Save(); });
}

void LocalSettings::Save() {
  std::unique_lock lock(fMutex);
  // Cleared under the lock that guards the snapshot: a change made after it schedules another
  // save.
  fSaveScheduled = false;
  const QJsonDocument document(QJsonObject::fromVariantMap(fValues));
  lock.unlock();
  if (!WriteFileAtomically(fPath, document.toJson()))
    qWarning("The settings cannot be written to %s", qPrintable(fPath));
}

}  // namespace Kiravo
