// The coded blocks of Canon's CIFF files alone, with a small row width, and whole files of any CRW model, with the
// values that the CIFF header would give taken from the input.

#include <vector>

#include "foundation/host/engine_host.h"
#include "foundation/streams/stream.h"
#include "negative/tiff/engine_shared.h"
#include "raw/canon/crw_decoder.h"
#include "raw/canon/crw_reader.h"
#include "raw/file_info.h"
#include "raw/vendor_reader.h"
#include "raw_reader_input.h"

namespace {

// The models by their raw sizes, as the reader's table has them, and a code of each coding.
struct Model {
  uint32_t fCode;
  uint32_t fWidth;
  uint32_t fHeight;
  uint32_t fImageWidth;
  uint32_t fImageHeight;
};
constexpr Model kModels[] = {{52, 2224, 1456, 2160, 1440},
                             {66, 2376, 1728, 2272, 1704},
                             {62, 896, 614, 832, 608},
                             {63, 992, 776, 1024, 768},
                             {85, 1552, 1024, 1536, 1024}};
constexpr uint64_t kPackedLengths[] = {0, 0, 687680, 962240, 1986560};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const RawReaderInput input(data, size);
  zv_host host;
  host.SetThreadCount(1);
  try {
    if (input.Byte(0) % 2 == 0) {
      // 64 samples a row, so that a few bytes reach the row ends.
      std::vector<uint16_t> samples(64 * (1 + input.Byte(1) % 8));
      DecodeCanonCompressed(host, input.fFile, input.Byte(2), 64, samples);
      AddCanonLowBits(std::vector<uint8_t>(samples.size() / 4, uint8_t(input.Byte(3))), samples);
      return 0;
    }
    const size_t which = input.Byte(1) % std::size(kModels);
    const Model& model = kModels[which];
    dng_stream stream(input.fFile);
    zv_info info;
    info.fMagic = kMagicCanonCIFF;
    info.fShared = std::make_unique<zv_shared>();
    static_cast<zv_shared&>(*info.fShared).fCameraCode = model.fCode;
    info.fExif = host.Make_dng_exif();
    info.fCIFF = {.fRawData = {input.Word(4) % 64, kPackedLengths[which] != 0 ? kPackedLengths[which] : size},
                  .fRawWidth = model.fWidth,
                  .fRawHeight = model.fHeight,
                  .fImageWidth = model.fImageWidth,
                  .fImageHeight = model.fImageHeight,
                  .fWhiteBalanceMode = input.Byte(6) % 16,
                  .fColorTemperature = input.Word(7),
                  .fDecoderTable = input.Byte(2)};
    ReadCanonCRW(host, stream, info);
  } catch (const dng_exception&) {
  }
  return 0;
}
