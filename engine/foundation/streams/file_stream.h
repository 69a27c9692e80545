#pragma once

#include <cstdint>
#include <string>

#include "foundation/streams/stream.h"

class dng_file_stream : public dng_stream {
 public:
  enum class Mode {
    kRead,
    kCreate,  ///< Makes the file or empties it; what is written can be read back.
  };

  /// Raises kErrorOpenFile.
  explicit dng_file_stream(const std::string& path, Mode mode = Mode::kRead, uint32_t bufferSize = kSmallBufferSize);
  /// Takes over an open file descriptor.
  explicit dng_file_stream(int descriptor, uint32_t bufferSize = kSmallBufferSize);
  ~dng_file_stream() override;

 protected:
  uint64_t DoGetLength() override;
  void DoRead(std::span<uint8_t> bytes, uint64_t offset) override;
  void DoSetLength(uint64_t length) override;
  void DoWrite(std::span<const uint8_t> bytes, uint64_t offset) override;
  /// Each read names its offset.
  bool DoReadsConcurrently() const override { return true; }
  void DoReadConcurrently(std::span<uint8_t> bytes, uint64_t offset) const override;
  std::optional<Stamp> DoStorageStamp() const override;

 private:
  int fDescriptor = -1;
};
