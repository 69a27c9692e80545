/*
 * Decides how the samples of a picture become linear light. A profile that can be used comes
 * first; without one, the colour model and the EXIF record choose between Lab, press, wide-gamut
 * and default conversions. Lab is converted here, pixel by pixel, while the other cases are passed
 * to linearizers made elsewhere.
 */
#include "ingest/pixels/source_color.h"

#include <array>

#include "foundation/color/chromaticity.h"
#include "foundation/color/color_space.h"
#include "foundation/core/scalar.h"
#include "metadata/records/exif.h"

namespace {

using Color = std::array<float, 3>;

/// To XYZ relative to the white (CIE 15).
Color LabToRelativeXYZ(const Color& lab) {
  // The cube and the straight line meet at 6/29, where both give 216/24389, about 0.00886.
  const auto expand = [](float f) { return f > 6.0f / 29 ? f * f * f : (f - 4.0f / 29) * (108.0f / 841); };
  // Maps 32768 to exactly 0: 32768 / 65535 * (65535 / 256) - 128.
  const auto chroma = [](float sample) { return sample * (UINT16_MAX / 256.0f) - 128; };
  const float y = (lab[0] * 100 + 16) / 116;
  return {expand(y + chroma(lab[1]) / 500), expand(y), expand(y - chroma(lab[2]) / 200)};
}

class LabLinearizer final : public zv_linearizer {
 public:
  uint32_t OutputPlanes() const override { return 3; }

  void Convert(const dng_pixel_buffer& src, dng_pixel_buffer& dst) const override {
    const dng_rect area = dst.Area();
    for (int32_t row = area.t; row < area.b; ++row) {
      for (int32_t col = area.l; col < area.r; ++col) {
        // Reads 16-bit samples without looking at the pixel type, so Lab must not arrive with 8
        // bits.
        const auto sample = [&](uint32_t k) { return *src.Pixel<uint16_t>(row, col, k) * (1.0f / UINT16_MAX); };
        const Color color = LabToRelativeXYZ({sample(0), sample(1), sample(2)});
        for (uint32_t k = 0; k < 3; ++k) {
          // Colours outside ProPhoto come out below 0 or above 1 and are clamped before rounding
          // to 16 bits.
          const double value = fMatrix[k][0] * color[0] + fMatrix[k][1] * color[1] + fMatrix[k][2] * color[2];
          *dst.Pixel<uint16_t>(row, col, k) = static_cast<uint16_t>(Clamp01(value) * UINT16_MAX + 0.5);
        }
      }
    }
  }

 private:
  // The diagonal scales the relative XYZ by the white of the connection space, which the matrix
  // from that space expects. It is computed once and only read by Convert, so threads can share
  // it.
  dng_matrix fMatrix = dng_space_ProPhoto::Get().MatrixFromPCS() * PCStoXYZ().AsDiagonal();
};

/// The option file of the design rule for camera file systems (CIPA DC-009).
bool NamesWideGamutSpace(const dng_exif* exif) {
  // A null record names nothing, and a colour space of sRGB overrules the index.
  return exif && exif->fColorSpace != kExifColorSpaceSRGB && exif->fInteroperabilityIndex == "R03";
}

}  // namespace

std::unique_ptr<zv_linearizer> MakeUntaggedLinearizer(zv_source_samples samples, const dng_exif* exif) {
  const auto [model, pixelType] = samples;
  // Lab has to be tested first: it has three channels and would otherwise be taken for sRGB at the
  // end.
  if (model == SourceModel::kLab) return std::make_unique<LabLinearizer>();
  if (ChannelsOf(model) == 4) return MakePressLinearizer(model);
  if (model == SourceModel::kRGB && NamesWideGamutSpace(exif))
    return MakeLinearizer(dng_space_CorvaneRGB::Get(), pixelType);
  return MakeDefaultLinearizer(ChannelsOf(model), pixelType);
}

std::unique_ptr<zv_linearizer> ChooseLinearizer(dng_host& host, zv_source_samples samples,
                                                std::span<const uint8_t> profile, const dng_exif* exif) {
  auto linearizer = MakeProfileLinearizer(host, samples, profile);
  return linearizer ? std::move(linearizer) : MakeUntaggedLinearizer(samples, exif);
}
