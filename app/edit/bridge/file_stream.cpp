/*
 * Opens a path, records at that moment whether it names a regular file and how long it is, and
 * then serves positioned reads inside that recorded length.
 */
#include "edit/bridge/file_stream.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QFile>

#include <cerrno>
#include <system_error>

namespace Kiravo {

// Not waiting matters only for a named pipe; the reads of a regular file wait as they always do.
FileStream::FileStream(const QString& path)
    : fDescriptor(open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK)) {
  struct stat status;
  if (fDescriptor < 0) {
    // errno is read first, since the stat below may overwrite it.
    fSystemReason = QString::fromStdString(std::system_category().message(errno));
    fNoFile = stat(QFile::encodeName(path).constData(), &status) == 0 && !S_ISREG(status.st_mode);
  } else if (fstat(fDescriptor, &status) == 0) {
    fNoFile = !S_ISREG(status.st_mode);
    if (!fNoFile) fSize = status.st_size;
  }
}

FileStream::~FileStream() {
  if (fDescriptor >= 0) close(fDescriptor);
}

bool FileStream::ReadAt(uint64_t offset, std::span<uint8_t> bytes) {
  // Comparing with what is left after the offset cannot wrap, as offset + size could.
  if (offset > fSize || bytes.size() > fSize - offset) return false;
  for (size_t done = 0; done < bytes.size();) {
    const ssize_t count = pread(fDescriptor, bytes.data() + done, bytes.size() - done, off_t(offset + done));
    if (count > 0) {
      done += size_t(count);
    } else if (count == 0 || errno != EINTR) {
      // The file ended before its recorded length, or a real error came; an interrupted call is
      // retried.
      return false;
    }
  }
  return true;
}

std::optional<Velmora::FileStamp> FileStream::Stamp() { return Velmora::FileStampOf(fDescriptor); }

}  // namespace Kiravo
