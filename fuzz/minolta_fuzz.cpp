// An MRW file of a Minolta model, with the camera and the maker note's preview taken from the input.

#include <vector>

#include "raw/camera_data/camera_models.h"
#include "raw/minolta/reader.h"
#include "raw_reader_input.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const RawReaderInput input(data, size);
  zv_host host;
  host.fReadPreviews = input.Byte(0) & 0x80;
  dng_stream stream(input.fFile);
  try {
    zv_info info;
    if (!ParseRawFile(host, stream, info)) return 0;
    auto& shared = static_cast<zv_shared&>(*info.fShared);
    static const std::vector<uint32_t> codes = [] {
      std::vector<uint32_t> minolta = CodesOfMake("Minolta");
      for (const uint32_t code : CodesOfMake("Konica Minolta")) minolta.push_back(code);
      return minolta;
    }();
    shared.fCameraCode = codes[input.Byte(0) % codes.size()];
    shared.fMakerNotePreview = {input.Word(1), input.Word(3)};
    ReadMinolta(host, stream, info);
  } catch (const dng_exception&) {
  }
  return 0;
}
