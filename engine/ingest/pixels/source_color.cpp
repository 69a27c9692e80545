#include "ingest/pixels/source_color.h"

#include <array>
#include <utility>

#include "foundation/color/chromaticity.h"
#include "foundation/color/color_space.h"
#include "foundation/color/gamma.h"
#include "foundation/core/scalar.h"
#include "metadata/records/exif.h"

namespace {

using Color = std::array<float, 3>;

/// For the rare models, which are a formula from the samples, scaled to 0..1, to some linear space.
template <class Sample, uint32_t kChannels, class Formula>
class FormulaLinearizer final : public zv_linearizer {
 public:
  FormulaLinearizer(Formula formula, const dng_matrix& toPCS)
      : fFormula(std::move(formula)), fMatrix(dng_space_ProPhoto::Get().MatrixFromPCS() * toPCS) {}

  uint32_t OutputPlanes() const override { return 3; }

  void Convert(const dng_pixel_buffer& src, dng_pixel_buffer& dst) const override {
    const dng_rect area = dst.Area();
    const float scale = 1.0f / static_cast<float>(src.PixelRange());
    for (int32_t row = area.t; row < area.b; ++row) {
      for (int32_t col = area.l; col < area.r; ++col) {
        std::array<float, kChannels> samples;
        for (uint32_t k = 0; k < kChannels; ++k) samples[k] = *src.Pixel<Sample>(row, col, k) * scale;
        const Color color = fFormula(samples);
        for (uint32_t k = 0; k < 3; ++k) {
          const double value = fMatrix[k][0] * color[0] + fMatrix[k][1] * color[1] + fMatrix[k][2] * color[2];
          *dst.Pixel<uint16_t>(row, col, k) = static_cast<uint16_t>(Clamp01(value) * UINT16_MAX + 0.5);
        }
      }
    }
  }

 private:
  Formula fFormula;
  dng_matrix fMatrix;
};

template <uint32_t kChannels, class Formula>
std::unique_ptr<zv_linearizer> MakeFormulaLinearizer(Formula formula, const dng_matrix& toPCS, PixelType pixelType) {
  if (pixelType == PixelType::kUint8) {
    return std::make_unique<FormulaLinearizer<uint8_t, kChannels, Formula>>(std::move(formula), toPCS);
  }
  return std::make_unique<FormulaLinearizer<uint16_t, kChannels, Formula>>(std::move(formula), toPCS);
}

/// To XYZ relative to the white (CIE 15).
Color LabToRelativeXYZ(const Color& lab) {
  const auto expand = [](float f) { return f > 6.0f / 29 ? f * f * f : (f - 4.0f / 29) * (108.0f / 841); };
  const auto chroma = [](float sample) { return sample * (UINT16_MAX / 256.0f) - 128; };
  const float y = (lab[0] * 100 + 16) / 116;
  return {expand(y + chroma(lab[1]) / 500), expand(y), expand(y - chroma(lab[2]) / 200)};
}

/// Takes the inks for ideal filters over sRGB white.
class IdealInks {
 public:
  explicit IdealInks(bool inverted) : fInverted(inverted) {
    for (size_t i = 0; i <= kSteps; ++i) {
      fLinear[i] = static_cast<float>(dng_function_GammaEncode_sRGB::Get().EvaluateInverse(double(i) / kSteps));
    }
  }

  Color operator()(const std::array<float, 4>& inks) const {
    const auto passed = [&](uint32_t k) { return fInverted ? inks[k] : 1 - inks[k]; };
    const auto channel = [&](uint32_t k) {
      return fLinear[static_cast<size_t>(passed(k) * passed(3) * kSteps + 0.5f)];
    };
    return {channel(0), channel(1), channel(2)};
  }

 private:
  static constexpr size_t kSteps = 4080;

  bool fInverted;
  std::array<float, kSteps + 1> fLinear;
};

/// The option file of the design rule for camera file systems (CIPA DC-009).
bool NamesWideGamutSpace(const dng_exif* exif) {
  return exif && exif->fColorSpace != kExifColorSpaceSRGB && exif->fInteroperabilityIndex == "R03";
}

}  // namespace

std::unique_ptr<zv_linearizer> MakeUntaggedLinearizer(zv_source_samples samples, const dng_exif* exif) {
  const auto [model, pixelType] = samples;
  if (model == SourceModel::kLab) return MakeFormulaLinearizer<3>(LabToRelativeXYZ, PCStoXYZ().AsDiagonal(), pixelType);
  if (ChannelsOf(model) == 4) {
    return MakeFormulaLinearizer<4>(IdealInks(model == SourceModel::kInvertedCMYK), dng_space_sRGB::Get().MatrixToPCS(),
                                    pixelType);
  }
  if (model == SourceModel::kRGB && NamesWideGamutSpace(exif))
    return MakeLinearizer(dng_space_CorvaneRGB::Get(), pixelType);
  return MakeDefaultLinearizer(ChannelsOf(model), pixelType);
}

std::unique_ptr<zv_linearizer> ChooseLinearizer(dng_host& host, zv_source_samples samples,
                                                std::span<const uint8_t> profile, const dng_exif* exif) {
  auto linearizer = MakeProfileLinearizer(host, samples, profile);
  return linearizer ? std::move(linearizer) : MakeUntaggedLinearizer(samples, exif);
}
