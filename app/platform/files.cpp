#include "platform/files.h"

#include <QDir>
#include <QJsonDocument>
#include <QSaveFile>
#include <QUuid>

#include <algorithm>
#include <array>

namespace Kiravo {

QJsonObject ReadJsonFile(const QString& path) {
  QFile file(path);
  return file.open(QIODevice::ReadOnly) ? QJsonDocument::fromJson(file.readAll()).object() : QJsonObject();
}

namespace {

/// Unbuffered, because a buffered write that the disk cuts short when the file is committed goes unnoticed, and the
/// shortened file would take the place of the whole one.
bool OpenForReplacing(QSaveFile& file) {
  return QDir().mkpath(QFileInfo(file.fileName()).path()) && file.open(QIODevice::WriteOnly | QIODevice::Unbuffered);
}

}  // namespace

bool WriteFileAtomically(const QString& path, const QByteArray& contents) {
  QSaveFile file(path);
  return OpenForReplacing(file) && file.write(contents) == contents.size() && file.commit();
}

bool CopyFileContent(const QString& source, const QString& destination) {
  QFile in(source);
  QSaveFile out(destination);
  if (!in.open(QIODevice::ReadOnly) || !OpenForReplacing(out)) return false;
  // A piece at a time, so that a large picture needs no memory of its size.
  constexpr qint64 kPieceSize = 64 * 1024;
  std::array<char, kPieceSize> piece;
  qint64 copied = 0;
  for (qint64 count; (count = in.read(piece.data(), kPieceSize)) != 0; copied += count) {
    if (count < 0 || out.write(piece.data(), count) != count) return false;
  }
  return copied == in.size() && out.commit();
}

QString UniqueNameDigits() { return QUuid::createUuid().toString(QUuid::Id128); }

QString FreeFileName(const QString& folder, const QString& name) {
  const QDir directory(folder);
  const QFileInfo wanted(name);
  QString free = name;
  for (int number = 2; directory.exists(free); ++number) {
    free = QString("%1 (%2).%3").arg(wanted.completeBaseName(), QString::number(number), wanted.suffix());
  }
  return free;
}

bool IsPlainFileName(const QString& name) {
  const auto isForbidden = [](QChar c) { return c == '/' || c == '\\' || c.category() == QChar::Other_Control; };
  return !name.isEmpty() && !name.startsWith('.') && std::none_of(name.begin(), name.end(), isForbidden);
}

}  // namespace Kiravo
