#include "foundation/core/errors.h"
#include "foundation/core/fingerprint.h"
#include "negative/codecs/lossless_jpeg.h"

namespace {

/// Reads every sample, so that the sanitisers see them all.
class Digester final : public dng_spooler {
 public:
  void Spool(std::span<const uint16_t> row) override { fPrinter.Process(row.data(), row.size_bytes()); }

 private:
  dng_md5_printer fPrinter;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  try {
    Digester digester;
    LosslessJPEGDecode({data, size}, digester, {.fBug16 = size % 2 != 0});
  } catch (const dng_exception&) {
  }
  return 0;
}
