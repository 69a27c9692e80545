/*
 * Runs arbitrary bytes through the reading of a DNG file: directories first, then the negative,
 * its image stages and a white point for its color spec. Each Parse comes before its PostParse,
 * and one host serves them all. A dng_exception counts as an orderly refusal of the input, so a
 * run ends quietly on it.
 */
#include "foundation/host/host.h"
#include "foundation/image/image.h"
#include "foundation/streams/stream.h"
#include "negative/negative.h"
#include "negative/profiles/color_spec.h"
#include "negative/tiff/info.h"

namespace {

/// On made-up pixels, since what is under test is their description.
void BuildStages(dng_host& host, dng_negative& negative, const dng_ifd& raw) {
  // That is 4096 pixels, as in 64 by 64; bounds that claim more return before an image is made.
  constexpr uint64_t kMostPixels = 1 << 12;
  if (raw.Bounds().PixelCount() > kMostPixels) return;
  auto image = host.Make_dng_image(raw.Bounds(), raw.fSamplesPerPixel, raw.GetPixelType());
  image->SetConstant(0x3F8FFFF0, image->Bounds());
  negative.SetStage1Image(std::move(image));
  negative.ValidateRawImageDigest(host);
  negative.BuildStage2Image(host);
  negative.BuildStage3Image(host);
  negative.DefaultCropArea();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  try {
    dng_host host;
    // The input's length picks a preferred size from 0 to 3, so a run can be repeated from the
    // input alone.
    host.SetPreferredSize(size % 4);
    host.SetKeepOriginalData(true);
    dng_stream stream(data, size);
    dng_info info;
    info.Parse(host, stream);
    info.PostParse(host);
    if (!info.IsValidDNG()) return 0;

    const auto negative = host.Make_dng_negative();
    negative->Parse(host, stream, info);
    negative->PostParse(host, stream, info);
    BuildStages(host, *negative, info.MainIFD());

    const auto spec = negative->MakeColorSpec({});
    spec->SetWhite(negative->HasCameraNeutral() ? spec->WhiteForNeutral(negative->CameraNeutral()) : D50_xy());
  } catch (const dng_exception&) {
  }
  return 0;
}
