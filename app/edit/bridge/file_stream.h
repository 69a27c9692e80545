#pragma once

#include <QString>

#include "velmora/types.h"

namespace Kiravo {

/// A file as the engine reads it. One that cannot be opened is empty, and so is a named pipe, a device or a folder:
/// they have no length that stays, and opening a pipe that no one writes to would wait for a writer for ever. A socket
/// cannot be opened at all.
class FileStream : public Velmora::IRandomAccessStream {
 public:
  explicit FileStream(const QString& path);
  ~FileStream() override;
  FileStream(const FileStream&) = delete;
  FileStream& operator=(const FileStream&) = delete;

  uint64_t Size() override { return fSize; }
  bool ReadAt(uint64_t offset, std::span<uint8_t> bytes) override;
  std::optional<Velmora::FileStamp> Stamp() override;

  /// Whether what the path names is something other than a file: a folder, a pipe, a device or a socket.
  bool IsNoFile() const { return fNoFile; }
  /// What the system said of a path that could not be opened, such as "Too many levels of symbolic links"; empty
  /// where it opened.
  const QString& SystemReason() const { return fSystemReason; }

 private:
  int fDescriptor;
  uint64_t fSize = 0;
  bool fNoFile = false;
  QString fSystemReason;
};

}  // namespace Kiravo
