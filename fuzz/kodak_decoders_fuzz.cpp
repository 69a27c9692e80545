// Kodak's pixel codings alone: the picture's size and the coding from the last bytes of the input, the data from the
// rest, with the chunk or band table at its start.

#include <vector>

#include "foundation/core/errors.h"
#include "image_sum.h"
#include "raw/kodak/decoders.h"
#include "raw_reader_input.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const RawReaderInput input(data, size);
  const auto width = static_cast<int32_t>(1 + input.Word(0) % 600);
  const auto height = static_cast<int32_t>(1 + input.Word(2) % 200);
  const uint32_t coding = input.Byte(4) % 4;
  zv_host host;
  dng_stream stream(input.fFile);
  stream.SetBigEndian(input.Byte(5) % 2 == 0);
  const uint64_t table = input.Byte(6) % 16;
  const uint64_t start = table + input.Word(7) % 4096;
  try {
    if (coding == 3) {
      std::vector<double> values(input.Word(9) % 300);
      for (size_t i = 0; i < values.size(); ++i) values[i] = i < input.fFile.size() ? input.fFile[i] : 0;
      SmoothKodakBlacks(host, values);
      return 0;
    }
    auto image = host.Make_dng_image(dng_rect::OfSize(height, width), coding == 1 ? 3 : 1, PixelType::kUint16);
    if (coding == 0)
      DecodeKodakCompressed65000(host, ReadKodakChunks(host, stream, table, start, *image, false), *image);
    if (coding == 1) DecodeKodakYCbCr65000(host, ReadKodakChunks(host, stream, table, start, *image, true), *image);
    if (coding == 2) DecodeKodakHuffman(host, ReadKodakHuffmanBands(host, stream, table, *image), *image);
    fuzz::Sum(*image);
  } catch (const dng_exception&) {
  }
  return 0;
}
