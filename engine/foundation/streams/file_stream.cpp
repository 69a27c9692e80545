/*
 * Backs the buffered stream with a file descriptor that the object owns and closes when destroyed.
 * Reads and writes go through pread and pwrite, which take their own offset, so the descriptor's
 * position plays no part and several threads may read at once. Short transfers are carried on
 * until complete, and failures are raised as stream errors.
 */
#include "foundation/streams/file_stream.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include "foundation/core/errors.h"

namespace {

/// Calls pread or pwrite until all the bytes have passed; false on failure and at the end of the file.
template <class Byte, class Transfer>
bool TransferAll(Transfer transfer, int descriptor, std::span<Byte> bytes, uint64_t offset) {
  while (!bytes.empty()) {
    const ssize_t count = transfer(descriptor, bytes.data(), bytes.size(), static_cast<off_t>(offset));
    // A signal came before a byte had moved, so the same call is repeated unchanged.
    if (count < 0 && errno == EINTR) continue;
    if (count <= 0) return false;
    bytes = bytes.subspan(count);
    // If 5000 of 8192 bytes at 4096 have passed, the next call asks for 3192 at 9096.
    offset += count;
  }
  return true;
}

}  // namespace

dng_file_stream::dng_file_stream(int descriptor, uint32_t bufferSize)
    : dng_stream(nullptr, bufferSize, 0), fDescriptor(descriptor) {}

dng_file_stream::dng_file_stream(const std::string& path, Mode mode, uint32_t bufferSize)
    : dng_stream(nullptr, bufferSize, 0),
      fDescriptor(open(path.c_str(), O_CLOEXEC | (mode == Mode::kRead ? O_RDONLY : O_RDWR | O_CREAT | O_TRUNC), 0666)) {
  // Raising inside the constructor keeps the destructor from running, so close is not called on a
  // negative descriptor.
  if (fDescriptor < 0) ThrowDngError(kErrorOpenFile, path);
}

dng_file_stream::~dng_file_stream() { close(fDescriptor); }

uint64_t dng_file_stream::DoGetLength() {
  // This moves the descriptor's own position, which pread and pwrite ignore.
  const off_t length = lseek(fDescriptor, 0, SEEK_END);
  if (length < 0) ThrowDngError(kErrorReadFile, "Unable to get stream length");
  return length;
}

void dng_file_stream::DoRead(std::span<uint8_t> bytes, uint64_t offset) { DoReadConcurrently(bytes, offset); }

void dng_file_stream::DoReadConcurrently(std::span<uint8_t> bytes, uint64_t offset) const {
  if (!TransferAll(pread, fDescriptor, bytes, offset)) ThrowDngError(kErrorReadFile, "Unable to read from stream");
}

void dng_file_stream::DoSetLength(uint64_t length) {
  if (ftruncate(fDescriptor, static_cast<off_t>(length)) != 0) {
    ThrowDngError(kErrorWriteFile, "Unable to set stream length");
  }
}

void dng_file_stream::DoWrite(std::span<const uint8_t> bytes, uint64_t offset) {
  if (!TransferAll(pwrite, fDescriptor, bytes, offset)) ThrowDngError(kErrorWriteFile, "Unable to write to stream");
}

std::optional<dng_stream::Stamp> dng_file_stream::DoStorageStamp() const { return Velmora::FileStampOf(fDescriptor); }
