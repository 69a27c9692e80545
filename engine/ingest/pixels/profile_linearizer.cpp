// Pictures with an ICC profile. Nearly all profiles are curves and a matrix, and are applied as the rows arrive; one
// that is made of tables goes through the colour engine afterwards.

#include <vector>

#include "color/matrix_profile.h"
#include "foundation/image/image.h"
#include "ingest/embedded_metadata.h"
#include "ingest/pixels/source_color.h"
#include "render/pipe/image_stages.h"
#include "render/pipe/pipe.h"
#include "render/stages/icc_conversion.h"

namespace {

// Both kinds of CMYK end in the default case; AppendConversion passes the inversion on separately.
zv_color_model ColorModelOf(SourceModel model) {
  switch (model) {
    case SourceModel::kGray: return zv_color_model::kGray;
    case SourceModel::kRGB: return zv_color_model::kRGB;
    case SourceModel::kLab: return zv_color_model::kLab;
    default: return zv_color_model::kCMYK;
  }
}

// Until Finish, the picture's image holds the source's own channels at 16 bits, four of them for
// CMYK. Finish then runs the whole image through a pipe and puts a linear one in its place.
class TableProfileLinearizer final : public zv_linearizer {
 public:
  /// Raises for a profile that cannot be used, while there is still time to do without it.
  TableProfileLinearizer(SourceModel model, std::span<const uint8_t> profile)
      : fModel(model), fProfile(profile.begin(), profile.end()) {
    // This pipe is never run. Appending the same stage that Finish will use is enough to make a
    // bad profile throw here, before any row is converted.
    zv_pipe trial("TryProfile");
    AppendConversion(trial);
  }

  uint32_t OutputPlanes() const override { return ChannelsOf(fModel); }
  bool IsDeferred() const override { return true; }

  void Convert(const dng_pixel_buffer& src, dng_pixel_buffer& dst) const override {
    dst.CopyArea(src, dst.Area(), 0, dst.Planes());
    if (src.PixelSize() != 1) return;
    for (int32_t row = dst.Area().t; row < dst.Area().b; ++row) {
      for (uint32_t plane = 0; plane < dst.Planes(); ++plane) {
        // Widens 8 bits to the full 16-bit range: 255 * 257 is 65535, and 128 becomes 32896.
        for (uint16_t& sample : std::span(dst.Pixel<uint16_t>(row, dst.Area().l, plane), dst.Area().W())) sample *= 257;
      }
    }
  }

  void Finish(dng_host& host, std::unique_ptr<dng_image>& image) const override {
    // A second image is needed because the number of planes can change, from four to three for
    // CMYK.
    auto linear = MakeImage(host, image->Bounds(), NegativeChannelsOf(fModel), PixelType::kUint16);
    zv_pipe pipe("ApplyProfile");
    AppendStage_GetImage(pipe, *image);
    AppendConversion(pipe);
    AppendStage_PutImage(pipe, *linear);
    pipe.PrepareAndRun(host, linear->Bounds());
    // The old image is released only after the run, as the pipe reads from it.
    image = std::move(linear);
  }

 private:
  void AppendConversion(zv_pipe& pipe) const {
    const bool isGray = fModel == SourceModel::kGray;
    AppendProfileToSpaceStage(pipe, ColorModelOf(fModel), fProfile,
                              isGray ? dng_space_Gray_Linear::Get() : dng_space_ProPhoto_Linear::Get(),
                              {.fSrcInverted = fModel == SourceModel::kInvertedCMYK});
  }

  SourceModel fModel;
  // A copy, since Finish needs the profile long after the constructor's span may be gone.
  std::vector<uint8_t> fProfile;
};

}  // namespace

std::unique_ptr<zv_linearizer> MakeProfileLinearizer(dng_host& host, zv_source_samples samples,
                                                     std::span<const uint8_t> profile) {
  // Lab means the same whatever the profile.
  if (profile.empty() || samples.fModel == SourceModel::kLab) return nullptr;

  if (const auto matrix = GetICCMatrixProfile(profile)) {
    // An empty matrix marks a grey profile. One that does not fit the samples, such as grey for
    // RGB, gives null, and ChooseLinearizer falls back to the untagged case.
    if (samples.fModel != (matrix->fToPCS.IsEmpty() ? SourceModel::kGray : SourceModel::kRGB)) return nullptr;
    const auto& [red, green, blue] = matrix->fDecode;
    // The plain pointers are valid only while `matrix` lives, which suffices because the
    // linearizer needs nothing of the space once it is made. For grey, only the first curve
    // counts.
    return MakeLinearizer({{red.get(), green.get(), blue.get()}, matrix->fToPCS}, samples.fPixelType);
  }
  std::unique_ptr<zv_linearizer> linearizer;
  // If the constructor throws, the assignment does not happen and null is returned.
  TryOptionalStep(host, [&] { linearizer = std::make_unique<TableProfileLinearizer>(samples.fModel, profile); });
  return linearizer;
}

std::unique_ptr<zv_linearizer> MakePressLinearizer(SourceModel model) {
  return std::make_unique<TableProfileLinearizer>(model, std::span<const uint8_t>());
}
