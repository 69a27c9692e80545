// The coded blocks of Canon's CIFF files alone, with a small row width, and whole files of any CRW model, with the
// values that the CIFF header would give taken from the input. A whole file's raw data run from the offset that the
// knobs give to the end of the file, so that a camera's own file, with its knobs after it, is decoded as it opens.

#include <algorithm>
#include <vector>

#include "foundation/host/engine_host.h"
#include "foundation/streams/stream.h"
#include "image_sum.h"
#include "metadata/records/exif.h"
#include "negative/tiff/engine_shared.h"
#include "raw/camera_data/camera_codes.h"
#include "raw/canon/crw_decoder.h"
#include "raw/canon/crw_reader.h"
#include "raw/file_info.h"
#include "raw/vendor_reader.h"
#include "raw_reader_input.h"

namespace {

// The models by their raw sizes, as the reader's table has them: a code of each coding.
struct Model {
  uint32_t fCode;
  uint32_t fWidth;
  uint32_t fHeight;
  uint32_t fImageWidth;
  uint32_t fImageHeight;
  uint64_t fDataLength;  ///< That names the model, for those whose files give no sizes; else 0.
};
constexpr Model kModels[] = {
    {camera::kCanonEOSD30, 2224, 1456, 2160, 1440, 0},               // Compressed with the low bits.
    {camera::kCanonPowerShotG1, 2144, 1560, 2048, 1536, 0},          // Compressed without them, four colours.
    {camera::kCanonPowerShotG2, 2376, 1728, 2272, 1704, 0},          // Compressed without them, row blacks.
    {camera::kCanonPowerShot600, 896, 614, 832, 608, 687680},        // Packed, rows interlaced.
    {camera::kCanonPowerShotA5, 992, 776, 1024, 768, 962240},        // Packed.
    {camera::kCanonPowerShotPro70, 1552, 1024, 1536, 1024, 1986560}  // Packed, a fixed black.
};

// The knobs, by their place among the last RawReaderInput::kKnobBytes bytes.
enum Knob : size_t {
  kPath,     ///< Even: the blocks alone; odd: a whole file.
  kModel,    ///< Of kModels.
  kTable,    ///< The decoder table.
  kLowBits,  ///< Of every sample, for the blocks alone.
  kOffset,   ///< Two bytes: where the raw data begin, below 64.
  kWhiteMode = 6,
  kTemperature,  ///< Two bytes.
  kISO = 9,      ///< Two bytes.
  kFlash = 11,
};

void ReadWholeFile(zv_host& host, const RawReaderInput& input) {
  const Model& model = kModels[input.Byte(kModel) % std::size(kModels)];
  const uint64_t offset = std::min<uint64_t>(input.Word(kOffset) % 64, input.fFile.size());
  dng_stream stream(input.fFile);
  zv_info info;
  info.fMagic = kMagicCanonCIFF;
  info.fShared = std::make_unique<zv_shared>();
  static_cast<zv_shared&>(*info.fShared).fCameraCode = model.fCode;
  info.fExif = host.Make_dng_exif();
  info.fExif->fISOSpeedRatings[0] = input.Word(kISO);
  info.fExif->fFlash = input.Byte(kFlash);
  info.fCIFF = {.fRawData = {offset, model.fDataLength != 0 ? model.fDataLength : input.fFile.size() - offset},
                .fRawWidth = model.fWidth,
                .fRawHeight = model.fHeight,
                .fImageWidth = model.fImageWidth,
                .fImageHeight = model.fImageHeight,
                .fWhiteBalanceMode = input.Byte(kWhiteMode) % 16,
                .fColorTemperature = input.Word(kTemperature),
                .fDecoderTable = input.Byte(kTable)};
  const auto negative = ReadCanonCRW(host, stream, info);
  if (negative && negative->Stage1Image()) fuzz::Sum(*negative->Stage1Image());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const RawReaderInput input(data, size);
  zv_host host;
  host.SetThreadCount(1);
  try {
    if (input.Byte(kPath) % 2 == 0) {
      // 64 samples a row, so that a few bytes reach the row ends.
      std::vector<uint16_t> samples(64 * (1 + input.Byte(kModel) % 8));
      DecodeCanonCompressed(host, input.fFile, input.Byte(kTable), 64, samples);
      AddCanonLowBits(std::vector<uint8_t>(samples.size() / 4, uint8_t(input.Byte(kLowBits))), samples);
      return 0;
    }
    ReadWholeFile(host, input);
  } catch (const dng_exception&) {
  }
  return 0;
}
