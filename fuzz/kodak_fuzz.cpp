// The three Kodak readers on a file, with the values of Kodak's notes and directories taken from the input.

#include "image_sum.h"
#include "raw/camera_data/kodak_bodies.h"
#include "raw/kodak/readers.h"
#include "raw_reader_input.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const RawReaderInput input(data, size);
  zv_host host;
  dng_stream stream(input.fFile);
  try {
    zv_info info;
    if (!ParseRawFile(host, stream, info)) return 0;
    auto& shared = static_cast<zv_shared&>(*info.fShared);
    const auto bodies = KodakBodies();
    // Replaces whatever camera the file named with one from the table, so the input can reach each
    // listed body.
    shared.fCameraCode = bodies[input.Byte(0) % bodies.size()].fCode;
    zv_kodak_values& kodak = shared.fKodak;
    kodak.fPresent = input.Byte(1) % 2 == 0;
    kodak.fPreset = input.Byte(2) % 6;
    kodak.fColorTemperature = input.Byte(3) * 40;
    kodak.fExposureIndex = input.Byte(4);
    kodak.fLinearizationCount = input.Word(5) % 1200;
    kodak.fLinearization = input.Byte(7);
    kodak.fColumnBlacks = input.Byte(8);
    kodak.fRowBlacks = input.Byte(9);
    kodak.fImageSize = dng_point(int32_t(input.Byte(10)), int32_t(input.Byte(11)));
    // Built from the image size so that the sensor is never smaller: with byte 10 at 100 and byte
    // 12 at 13, the first coordinate is 100 + 13 % 8 = 105, while the second is always 4 more.
    kodak.fSensorSize = dng_point(int32_t(input.Byte(10) + input.Byte(12) % 8), int32_t(input.Byte(11) + 4));
    host.SetForPreview(input.Byte(13) % 2 == 0);
    host.SetPreferredSize(input.Byte(14));
    host.fReadPreviews = input.Byte(15) % 5 == 0;
    for (const auto reader : {ReadKodakDCR, ReadKodak, ReadKodakTIFFRaw}) {
      // Each reader gets its own stream, starting afresh, but all share one info. An exception
      // from one reader leaves the loop, so the readers after it do not run on that input.
      dng_stream again(input.fFile);
      const auto negative = reader(host, again, info);
      if (negative && negative->Stage1Image()) (void)fuzz::Sum(*negative->Stage1Image());
    }
  } catch (const dng_exception&) {
  }
  return 0;
}
