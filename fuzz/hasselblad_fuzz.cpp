// A 3FR file. Its own maker note gives the sensor and its calibration; the input's last bytes may change the model,
// the switches and the format of the calibration, so that every kind of sensor is reached.

#include "raw/hasselblad/reader.h"
#include "raw_reader_input.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const RawReaderInput input(data, size);
  zv_host host;
  host.fReadPreviews = input.Byte(0) & 1;
  dng_stream stream(input.fFile);
  try {
    zv_info info;
    if (!ParseRawFile(host, stream, info)) return 0;
    auto& values = static_cast<zv_shared&>(*info.fShared).fHasselblad;
    if (input.Byte(0) & 2) values.fModelCode = input.Byte(1) % 20;
    if (input.Byte(0) & 4) values.fFlags = uint64_t{input.Word(2)} << 13 | uint64_t{input.Byte(4) & 1} << 32;
    if (input.Byte(0) & 8) values.fCalibrationFormat = input.Byte(5) % 40;
    if (input.Byte(0) & 16) values.fSeamCorrection = input.Word(6) | uint64_t{input.Word(8)} << 16;
    ReadHasselblad(host, stream, info);
  } catch (const dng_exception&) {
  }
  return 0;
}
