// A TIFF file of a Leaf back, with the values of the back's private data taken from the input.

#include "raw/leaf/reader.h"
#include "raw_reader_input.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const RawReaderInput input(data, size);
  zv_host host;
  dng_stream stream(input.fFile);
  try {
    zv_info info;
    if (!ParseRawFile(host, stream, info)) return 0;
    auto& leaf = static_cast<zv_shared&>(*info.fShared).fLeaf;
    // Set after parsing, so these values replace what the file itself gave.
    leaf.fPresent = true;
    leaf.fBackType = input.Byte(0) % 40;
    leaf.fISOIndex = input.Byte(1) % 8;
    // Five steps, 0 to 360, so a full turn written as 360 is tried as well as 0.
    leaf.fCaptureRotation = (input.Byte(2) % 5) * 90;
    leaf.fSensorRotation = (input.Byte(3) % 4) * 90;
    const uint32_t codes = input.Byte(4);
    // Two bits for each colour, lowest first: 0xE4 gives 0, 1, 2, 3.
    leaf.fCFAColors = {uint8_t(codes & 3), uint8_t(codes >> 2 & 3), uint8_t(codes >> 4 & 3), uint8_t(codes >> 6)};
    // The four sides are independent, so the crop may be empty, reversed or larger than the
    // sensor.
    leaf.fCrop = {.fTop = int32_t(input.Byte(5)),
                  .fLeft = int32_t(input.Byte(6)),
                  .fBottom = int32_t(input.Word(7)),
                  .fRight = int32_t(input.Word(9))};
    leaf.fSensorWidth = input.Word(11);
    leaf.fSensorHeight = input.Word(13);
    ReadLeaf(host, stream, info);
  } catch (const dng_exception&) {
  }
  return 0;
}
