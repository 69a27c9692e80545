/*
 * Picks the way from stored PNG samples to linear light and to the profile connection space.
 * Sources of colour information are tried in turn, and the first that applies returns at once.
 * Only a gamma or primaries lead to a space built here, from one decoding curve for all three
 * channels and a matrix computed from the white point and the primaries.
 */
#include "ingest/png/png_color.h"

#include <algorithm>
#include <cmath>

#include "foundation/color/color_space.h"
#include "foundation/color/gamma.h"
#include "ingest/pixels/source_color.h"
#include "ingest/png/chunks.h"
#include "negative/profiles/color_spec.h"

namespace {

class PowerFunction final : public dng_1d_function {
 public:
  explicit PowerFunction(double exponent) : fExponent(exponent) {}
  double Evaluate(double x) const override { return std::pow(x, fExponent); }

 private:
  double fExponent;
};

/// Programs write 1 / 2.2 to mean sRGB, and a value far from any real one is a mistake.
bool IsDistinctGamma(double gamma) { return gamma > 0.05 && gamma < 20 && std::abs(gamma * 2.2 - 1) > 0.01; }

/// Raises for points that describe no colour space.
dng_matrix MatrixToPCS(const std::array<dng_xy_coord, 4>& points) {
  RequireFormat(std::ranges::all_of(points, [](dng_xy_coord p) { return p.y > 0 && p.x + p.y <= 1.001; }));
  const auto [white, r, g, b] = points;
  const dng_matrix_3by3 primaries(r.x, g.x, b.x,  //
                                  r.y, g.y, b.y,  //
                                  1 - r.x - r.y, 1 - g.x - g.y, 1 - b.x - b.y);
  // Solves for how much of each primary adds up to the white point, so that equal channels come
  // out neutral. An amount that is not positive means white lies outside the triangle of
  // primaries.
  const dng_vector amounts = Invert(primaries) * XYtoXYZ(white);
  RequireFormat(amounts.MinEntry() > 0);
  return MapWhiteMatrix(white, D50_xy()) * primaries * amounts.AsDiagonal();
}

}  // namespace

std::unique_ptr<zv_linearizer> MakePNGLinearizer(dng_host& host, const zv_png_info& info, PixelType pixelType,
                                                 const dng_exif* exif) {
  const zv_source_samples samples = {info.IsGray() ? SourceModel::kGray : SourceModel::kRGB, pixelType};
  if (auto linearizer = MakeProfileLinearizer(host, samples, info.fMetadata.fICCProfile)) return linearizer;
  if (info.fIsSRGB) return MakeUntaggedLinearizer(samples, nullptr);
  if (!info.fGamma && !info.fChromaticities) return MakeUntaggedLinearizer(samples, exif);

  // A stored 0.45455 times 2.2 is 1.00001, within 0.01 of 1, so the sRGB curve is used instead of
  // a power.
  const bool hasGamma = info.fGamma && IsDistinctGamma(*info.fGamma);
  // The file gives the encoding exponent, so decoding takes its reciprocal: a gamma of 0.5 squares
  // the sample, and 0.25 becomes 0.0625.
  const PowerFunction power(hasGamma ? 1 / *info.fGamma : 1);
  const dng_1d_inverse sRGB(dng_function_GammaEncode_sRGB::Get());
  const dng_1d_function* decode = hasGamma ? static_cast<const dng_1d_function*>(&power) : &sRGB;

  zv_matrix_space space = {{decode, decode, decode}, {}};
  if (!info.IsGray()) {
    space.fToPCS = dng_space_sRGB::Get().MatrixToPCS();
    // The sRGB matrix is already in place and is replaced only once MatrixToPCS has returned, so
    // rejected primaries leave it as it was.
    if (info.fChromaticities) TryOptionalStep(host, [&] { space.fToPCS = MatrixToPCS(*info.fChromaticities); });
  }
  return MakeLinearizer(space, pixelType);
}
