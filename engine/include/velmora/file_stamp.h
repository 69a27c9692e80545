// What tells a file's content apart from what it was, without reading it.

#pragma once

#include <sys/stat.h>

#include <cstdint>
#include <optional>

namespace Velmora {

/// What every write to a file changes, even one that puts its bytes back as they were and its time of last write
/// after them (`touch -r`, `utime`, a metadata writer that keeps the date): the time of its last change of status,
/// which no call sets, is read beside its length and the time of its last write, and is what tells such a write. The
/// device and the inode say which file it is; since every stamp of a file is read through the one descriptor that
/// opened it, which goes on naming that file when another is renamed into its place, they are the same in all of its
/// stamps, and the reads see the file that was opened. Times are to the tick that the file system keeps.
struct FileStamp {
  uint64_t Size = 0;
  int64_t Seconds = 0;  ///< Of the last write, since 1970.
  int64_t Nanoseconds = 0;
  int64_t ChangeSeconds = 0;  ///< Of the last change of the file or its status, since 1970.
  int64_t ChangeNanoseconds = 0;
  uint64_t Device = 0;
  uint64_t Inode = 0;

  bool operator==(const FileStamp&) const = default;
};

/// The stamp of an open file as it is now; none where its status cannot be read. The one reading of it for the
/// engine's files and the application's.
inline std::optional<FileStamp> FileStampOf(int descriptor) {
  struct stat status;
  if (descriptor < 0 || fstat(descriptor, &status) != 0) return std::nullopt;
  return FileStamp{.Size = static_cast<uint64_t>(status.st_size),
                   .Seconds = status.st_mtim.tv_sec,
                   .Nanoseconds = status.st_mtim.tv_nsec,
                   .ChangeSeconds = status.st_ctim.tv_sec,
                   .ChangeNanoseconds = status.st_ctim.tv_nsec,
                   .Device = static_cast<uint64_t>(status.st_dev),
                   .Inode = static_cast<uint64_t>(status.st_ino)};
}

}  // namespace Velmora
