#pragma once

#include <QByteArray>
#include <QJsonObject>
#include <QString>

namespace Kiravo {

/// The object that a JSON file holds; empty when the file is missing or damaged.
QJsonObject ReadJsonFile(const QString& path);

/// Replaces the file in one step, creating its folder: a reader sees the old contents or the new, never a part.
bool WriteFileAtomically(const QString& path, const QByteArray& contents);

/// The same with the contents of another file.
bool CopyFileContent(const QString& source, const QString& destination);

/// 32 hexadecimal digits that no other file's name holds.
QString UniqueNameDigits();

/// `name`, or the first of it with " (2)", " (3)", ... before its suffix that the folder has no entry of.
QString FreeFileName(const QString& folder, const QString& name);

/// True when `name` can only name an entry of the folder it is joined to: it holds no separator or control character
/// and does not start with a dot.
bool IsPlainFileName(const QString& name);

}  // namespace Kiravo
