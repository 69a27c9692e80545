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
#include "raw/camera_data/canon_bodies.h"
#include "raw/canon/crw_decoder.h"
#include "raw/canon/crw_reader.h"
#include "raw/file_info.h"
#include "raw/vendor_reader.h"
#include "raw_reader_input.h"

namespace {

/// The bodies that write CRW files, as the knob of the model counts them: first a body of each coding and two whose
/// sensors hold an odd number of coded blocks, in the order that fuzz/seeds.py names them, then every other body of
/// the table.
std::vector<uint32_t> ModelCodes() {
  std::vector<uint32_t> codes = {
      camera::kCanonEOSD30,            // Compressed with the low bits.
      camera::kCanonPowerShotG1,       // Compressed without them, four colours.
      camera::kCanonPowerShotG2,       // Compressed without them, row blacks.
      camera::kCanonPowerShot600,      // Packed, rows interlaced.
      camera::kCanonPowerShotA5,       // Packed.
      camera::kCanonPowerShotPro70,    // Packed, a fixed black.
      camera::kCanonEOS300D,           // Compressed with the low bits, whose last run is part of one.
      camera::kCanonPowerShotPro90IS,  // Compressed without them, four colours.
  };
  for (const zv_canon_body& body : CanonBodies()) {
    if (body.fCRW && std::ranges::find(codes, body.fCode) == codes.end()) codes.push_back(body.fCode);
  }
  return codes;
}

// The knobs, by their place among the last RawReaderInput::kKnobBytes bytes.
enum Knob : size_t {
  kPath,     ///< Even: the blocks alone; odd: a whole file.
  kModel,    ///< Of ModelCodes().
  kTable,    ///< The decoder table.
  kLowBits,  ///< Of every sample, for the blocks alone.
  kOffset,   ///< Two bytes: where the raw data begin, below 64.
  kWhiteMode = 6,
  kTemperature,  ///< Two bytes.
  kISO = 9,      ///< Two bytes.
  kFlash = 11,
};

void ReadWholeFile(zv_host& host, const RawReaderInput& input) {
  static const std::vector<uint32_t> codes = ModelCodes();
  const uint32_t code = codes[input.Byte(kModel) % codes.size()];
  const CanonCRW& model = *FindCanonBody(code)->fCRW;
  const uint64_t offset = std::min<uint64_t>(input.Word(kOffset) % 64, input.fFile.size());
  dng_stream stream(input.fFile);
  zv_info info;
  info.fMagic = kMagicCanonCIFF;
  info.fShared = std::make_unique<zv_shared>();
  static_cast<zv_shared&>(*info.fShared).fCameraCode = code;
  info.fExif = host.Make_dng_exif();
  info.fExif->fISOSpeedRatings[0] = input.Word(kISO);
  info.fExif->fFlash = input.Byte(kFlash);
  info.fCIFF = {.fRawData = {offset, model.fDataLength != 0 ? model.fDataLength : input.fFile.size() - offset},
                .fRawWidth = model.fRawWidth,
                .fRawHeight = model.fRawHeight,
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
