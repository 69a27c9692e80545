#pragma once

#include <cstdint>

#include "foundation/streams/stream.h"

/// A second buffer and position over another stream, so that reading a directory and the values that it points to do
/// not keep evicting each other. It starts with the source's byte order, and moves the source's position.
class dng_stream_double_buffered final : public dng_stream {
 public:
  explicit dng_stream_double_buffered(dng_stream& source, uint32_t bufferSize = kSmallBufferSize)
      : dng_stream(nullptr, bufferSize, source.OffsetInOriginalFile()), fSource(source) {
    SetBigEndian(source.BigEndian());
  }

 private:
  uint64_t DoGetLength() override { return fSource.Length(); }
  void DoRead(std::span<uint8_t> bytes, uint64_t offset) override {
    fSource.SetReadPosition(offset);
    fSource.Get(bytes);
  }

  dng_stream& fSource;
};
