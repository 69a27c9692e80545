// Reading pictures, and saving them.

#include "api/core/files.h"

#include <algorithm>

#include "api/client/sniffer.h"
#include "api/core/picture.h"
#include "api/core/step_log.h"
#include "api/view/still_render.h"
#include "foundation/color/color_space.h"
#include "foundation/image/image.h"
#include "foundation/platform/replace_file.h"
#include "foundation/streams/stream.h"
#include "ingest/export/jpeg_export.h"
#include "ingest/read_negative.h"
#include "metadata/records/exif.h"
#include "negative/engine_negative.h"

namespace {

constexpr double kScreenDotsPerInch = 72;
constexpr int32_t kRenditionSide = 2048;
constexpr uint32_t kRenditionQuality = 10;
constexpr uint32_t kReducedCopyQuality = 1;
constexpr uint32_t kExifColorSpaceSRGB = 1;

/// From an option in KiB.
uint32_t BufferSize(std::string_view option) {
  constexpr int32_t kLeast = 8;
  constexpr int32_t kMost = 16 << 10;
  return std::clamp(ClientOptions().GetInt(option), kLeast, kMost) * 1024;
}

class DNGCodecStream final : public dng_stream {
 public:
  explicit DNGCodecStream(Velmora::IRandomAccessStream& source)
      : dng_stream(nullptr, ::BufferSize("jpegReadBufferSize")), fSource(source) {}

 private:
  uint64_t DoGetLength() override { return fSource.Size(); }
  void DoRead(std::span<uint8_t> bytes, uint64_t offset) override {
    if (!fSource.ReadAt(offset, bytes)) ThrowDngError(kErrorReadFile);
  }
  std::optional<Stamp> DoStorageStamp() const override { return fSource.Stamp(); }

  Velmora::IRandomAccessStream& fSource;
};

/// How a file says that its colours are sRGB.
enum class ColorTag { kProfile, kExifOnly };

/// What a saved file is written from: a whole image, or the rows of a render as the encoder asks for them.
struct SavedPixels {
  const dng_image* fImage = nullptr;
  zv_striped_render* fRender = nullptr;
};

/// The metadata may be null.
void ExportJpeg(zv_host& host, std::string_view path, SavedPixels pixels, zv_jpeg_export_options options,
                std::unique_ptr<dng_metadata> metadata, ColorTag tag) {
  if (!metadata) {
    metadata = std::make_unique<dng_metadata>(host);
    options.fWriteXMP = options.fWriteIPTC = false;
  }
  options.fWriteICCProfile = tag == ColorTag::kProfile;
  if (tag == ColorTag::kExifOnly) metadata->GetExif()->fColorSpace = kExifColorSpaceSRGB;
  const auto profile = options.fWriteICCProfile ? dng_space_sRGB::Get().ICCProfile() : std::span<const uint8_t>();
  ReplaceFile(path, BufferSize("jpegWriteBufferSize"), [&](dng_stream& stream) {
    if (pixels.fImage) return WriteJPEGWithMetadata(host, stream, *pixels.fImage, options, metadata.get(), profile);
    zv_striped_render& render = *pixels.fRender;
    WriteJPEGWithMetadata(
        host, stream, render.Bounds(), render.Planes(), [&](dng_pixel_buffer& rows) { render.LendRows(rows); }, options,
        metadata.get(), profile);
  });
}

}  // namespace

std::unique_ptr<zv_negative> ReadNegativeFromPath(zv_host& host, std::string_view path) {
  // The name alone, for the kinds that the readers know by their extension; no file beside it is looked up.
  host.fFilePath = dng_string(path);
  return ReadNegative(host, *zv_file(path).Open(zv_file::Access::kRead, BufferSize("jpegReadBufferSize")));
}

std::unique_ptr<zv_negative> ReadNegativeFromStream(zv_host& host, Velmora::IRandomAccessStream& source) {
  DNGCodecStream stream(source);
  return ReadNegative(host, stream);
}

bool KvoPicture::SaveImageToFile(std::string_view path, int32_t quality, int32_t size) {
  LogEditorStep(kSaveSteps, "Beginning to Save file");
  const bool saved = fq_sniffer().Run([&](zv_host& host) {
    const dng_point bounds = size == -1 ? GetImageSize() : dng_point(size, size);
    const zv_jpeg_export_options options = {
        .fQuality = zv_jpeg_quality(quality), .fReferenceSize = bounds, .fDotsPerInch = kScreenDotsPerInch};
    zv_params params = fState.fParams;
    params.fAdjust.fFrames.SetForExport(true);
    // An upright picture goes to the encoder a stripe at a time, and is never held whole.
    if (TotalOrientation() == dng_orientation()) {
      // Its last stripe is rendered as the encoder takes it, so the two steps end together.
      zv_striped_render render(host, *fNegative, std::move(params), bounds);
      // Logged, as for a picture rendered whole, before the file is opened.
      LogEditorStep(kSaveSteps, "File Rendered");
      ExportJpeg(host, path, {.fRender = &render}, options, fNegative->CloneMetadata(), ColorTag::kProfile);
      LogEditorStep(kSaveSteps, "File Encoded");
      return;
    }
    const auto image = RenderImageAtSize(host, *fNegative, std::move(params), TotalOrientation(), bounds);
    LogEditorStep(kSaveSteps, "File Rendered");
    ExportJpeg(host, path, {.fImage = image.get()}, options, fNegative->CloneMetadata(), ColorTag::kProfile);
    LogEditorStep(kSaveSteps, "File Encoded");
  });
  if (saved) fSaved = fState;
  return saved;
}

bool KvoPicture::SaveRendition(std::string_view path) const {
  return fq_sniffer().Run([&](zv_host& host) {
    const dng_point bounds(kRenditionSide, kRenditionSide);
    const auto image = RenderImageAtSize(host, *fNegative, fState.fParams, TotalOrientation(), bounds);
    ExportJpeg(host, path, {.fImage = image.get()},
               {.fQuality = zv_jpeg_quality(kRenditionQuality), .fReferenceSize = bounds}, fNegative->CloneMetadata(),
               ColorTag::kExifOnly);
  });
}

bool SaveReducedCopy(std::string_view path, int32_t size) {
  return fq_sniffer().Run([&](zv_host& host) {
    const dng_point bounds(size, size);
    const auto negative = ReadNegativeFromPath(host, path);
    RequireFormat(negative->FullImage() != nullptr);
    const auto image = RenderImageAtSize(host, *negative, UneditedParams(), negative->ComputeOrientation(), bounds);
    ExportJpeg(host, path, {.fImage = image.get()},
               {.fQuality = zv_jpeg_quality(kReducedCopyQuality), .fReferenceSize = bounds}, nullptr,
               ColorTag::kExifOnly);
  });
}
