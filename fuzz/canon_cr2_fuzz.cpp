// A CR2 file of any Canon model, with the maker-note values that the reader uses taken from the input. A knob has
// the frame decoded on several threads in pieces small enough for the little files that fuzzing makes.

#include "raw/canon/cr2_reader.h"
#include "raw_reader_input.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const RawReaderInput input(data, size);
  zv_host host;
  host.fReadPreviews = input.Byte(1) & 1;
  dng_stream stream(input.fFile);
  try {
    zv_info info;
    if (!ParseRawFile(host, stream, info)) return 0;
    if (input.Byte(1) & 8) {
      host.SetThreadCount(4);
      host.SetMinCodePieceBytes(uint64_t{256} << (input.Byte(1) >> 4 & 3));
    }
    auto& shared = static_cast<zv_shared&>(*info.fShared);
    shared.fCameraCode = input.Byte(0) % 102;
    zv_canon_values& canon = shared.fCanon;
    canon.fHighlightTonePriority = input.Byte(1) & 2;
    canon.fHasSensorInfo = input.Byte(1) & 4;
    canon.fSensorWidth = input.Word(2);
    canon.fSensorHeight = input.Word(4);
    canon.fSensorBorder = {static_cast<int16_t>(input.Word(6)), static_cast<int16_t>(input.Word(8)),
                           static_cast<int16_t>(input.Word(10)), static_cast<int16_t>(input.Word(12))};
    canon.fWhiteLevel = static_cast<uint16_t>(input.Word(14));
    canon.fBlackLevels = {128, 129, 130, 131};
    canon.fDaylightRed = input.Byte(3) / 64.0;
    canon.fDaylightBlue = input.Byte(5) / 64.0;
    ReadCanonCR2(host, stream, info);
  } catch (const dng_exception&) {
  }
  return 0;
}
