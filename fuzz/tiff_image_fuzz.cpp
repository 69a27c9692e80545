#include "foundation/host/engine_host.h"
#include "foundation/image/image.h"
#include "foundation/streams/stream.h"
#include "negative/jpeg_image.h"
#include "negative/tiff/engine_ifd.h"
#include "negative/tiff/info.h"

// Decodes the first image of a TIFF file, whatever its directory claims, into an image that holds its top left corner.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  try {
    zv_host host;
    host.SetThreadCount(1);
    dng_stream stream(data, size);
    dng_info info;
    info.Parse(host, stream);
    info.PostParse(host);
    if (info.fIFD.empty()) return 0;

    auto& ifd = static_cast<zv_ifd&>(*info.fIFD[0]);
    if (!ifd.CanRead() && ifd.ParseJPEGHeader(stream)) ifd.PostParse();
    const auto image = host.dng_host::Make_dng_image(ifd.Bounds() & dng_rect(0, 0, 64, 64),
                                                     std::min(ifd.fSamplesPerPixel, 5U), ifd.GetPixelType());
    dng_jpeg_image kept;
    ifd.ReadImage(host, stream, *image, size % 2 != 0 ? &kept : nullptr);
  } catch (const dng_exception&) {
  }
  return 0;
}
