#include "foundation/platform/replace_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <random>

#include "foundation/core/errors.h"
#include "foundation/streams/file_stream.h"
#include "foundation/text/numbers.h"

namespace {

void RequireSuccess(bool succeeded) {
  if (!succeeded) ThrowDngError(kErrorWriteFile);
}

}  // namespace

void ReplaceFile(std::string_view path, uint32_t bufferSize, const std::function<void(dng_stream&)>& write) {
  std::error_code error;
  const std::filesystem::path target = std::filesystem::weakly_canonical(path, error);
  struct stat old;
  const bool exists = stat(target.c_str(), &old) == 0;
  RequireSuccess(!error && target.has_filename() &&
                 (!exists || (S_ISREG(old.st_mode) && access(target.c_str(), W_OK) == 0)));

  const std::filesystem::path draft = target.parent_path() / (".saving-" + FormatHex(std::random_device()(), 8));
  const int descriptor = open(draft.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, DEFFILEMODE);
  RequireSuccess(descriptor >= 0);
  try {
    dng_file_stream stream(descriptor, bufferSize);
    // Some file systems have no permissions to set.
    if (exists) fchmod(descriptor, old.st_mode & ACCESSPERMS);
    write(stream);
    stream.Flush();
    RequireSuccess(fdatasync(descriptor) == 0 && rename(draft.c_str(), target.c_str()) == 0);
  } catch (...) {
    unlink(draft.c_str());
    throw;
  }
}
