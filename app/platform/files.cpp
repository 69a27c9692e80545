#include "platform/files.h"

#include <QDir>
#include <QJsonDocument>
#include <QSaveFile>
#include <QUuid>

#include <algorithm>

namespace Kiravo {

QJsonObject ReadJsonFile(const QString& path) {
  QFile file(path);
  return file.open(QIODevice::ReadOnly) ? QJsonDocument::fromJson(file.readAll()).object() : QJsonObject();
}

bool WriteFileAtomically(const QString& path, const QByteArray& contents) {
  QSaveFile file(path);
  // Unbuffered, because a buffered write that the disk cuts short when the file is committed goes unnoticed, and the
  // shortened file would take the place of the whole one.
  return QDir().mkpath(QFileInfo(path).path()) && file.open(QIODevice::WriteOnly | QIODevice::Unbuffered) &&
         file.write(contents) == contents.size() && file.commit();
}

bool CopyFileContent(const QString& source, const QString& destination) {
  QFile file(source);
  if (!file.open(QIODevice::ReadOnly)) return false;
  const QByteArray contents = file.readAll();
  return contents.size() == file.size() && WriteFileAtomically(destination, contents);
}

QString UniqueNameDigits() { return QUuid::createUuid().toString(QUuid::Id128); }

bool IsPlainFileName(const QString& name) {
  const auto isForbidden = [](QChar c) { return c == '/' || c == '\\' || c.category() == QChar::Other_Control; };
  return !name.isEmpty() && !name.startsWith('.') && std::none_of(name.begin(), name.end(), isForbidden);
}

}  // namespace Kiravo
