#pragma once

#include <cstdint>

#include "foundation/core/errors.h"
#include "foundation/core/fingerprint.h"
#include "foundation/streams/stream.h"

/// Keeps only the digest of what is written to it, which must be written in order.
class dng_md5_printer_stream final : public dng_stream {
 public:
  dng_md5_printer_stream() = default;

  void PutFingerprint(const dng_fingerprint& fingerprint) { Put(fingerprint.data); }

  /// Flushes and finishes the digest.
  dng_fingerprint Result() {
    Flush();
    return fPrinter.Result();
  }

 private:
  uint64_t DoGetLength() override { return fDigested; }
  void DoWrite(std::span<const uint8_t> bytes, uint64_t offset) override {
    Require(offset == fDigested);
    fPrinter.Process(bytes);
    fDigested += bytes.size();
  }

  dng_md5_printer fPrinter;
  uint64_t fDigested = 0;
};
