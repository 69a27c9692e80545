#pragma once

#include <QString>
#include <QThreadPool>
#include <QVariant>

#include <mutex>

namespace Kiravo {

/// The values that survive a restart: texts, integers, Booleans and composites (maps of those), each keeping its type.
/// The values of a child container have the keys "container/name". Safe on any thread; changes reach the disk in the
/// background, at the latest when the store is destroyed.
class LocalSettings {
 public:
  LocalSettings();
  ~LocalSettings();

  static QString FilePath();

  bool Contains(const QString& key) const { return Value(key).isValid(); }
  /// Invalid when the key is absent.
  QVariant Value(const QString& key) const;
  void SetValue(const QString& key, const QVariant& value);
  void Remove(const QString& key);

 private:
  void ScheduleSave();
  void Save();

  const QString fPath = FilePath();
  mutable std::mutex fMutex;
  QVariantMap fValues;
  bool fSaveScheduled = false;
  QThreadPool fWriter;
};

}  // namespace Kiravo
