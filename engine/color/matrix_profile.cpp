/*
 * Reads an ICC profile as a decoding curve for each channel and, for RGB, a matrix to the
 * connection space. The shared engine opens the bytes under its lock. The answer is empty if the
 * profile is of another kind, if a curve starts too far above black, or if the engine raises an
 * error.
 */
#include "color/matrix_profile.h"

#include "color/core/globals.h"
#include "color/profiles/curve_tags.h"
#include "color/shared_engine.h"

namespace {

class ProfileCurve final : public dng_1d_function {
 public:
  ProfileCurve(const ICCStep1DTable& table, bool givesLightness) : fTable(table), fGivesLightness(givesLightness) {}

  double Evaluate(double x) const override {
    const double y = Clamp01(fTable.Evaluate(Clamp01(x)));
    // With a Lab connection space the curve gives lightness, so 0.5 stands for a lightness of 50.
    return fGivesLightness ? RelativeFromLightness(100 * y) : y;
  }

 private:
  ICCStep1DTable fTable;
  bool fGivesLightness;
};

dng_matrix MatrixToD50(const HuxProfile& profile) {
  const HuxTriple illuminant = ToConnectionXYZ(profile.Header().fIlluminant);
  HuxMatrix34 colorants = profile.ReadColorantMatrix();
  ScaleRowsToWhite(colorants, illuminant, kColorantTolerance);
  // The inverse itself is not used; this rejects colorants that have none.
  RequireProfile(InvertMatrix34(colorants).has_value());

  dng_matrix matrix(3, 3);
  for (uint32_t i = 0; i < 3; ++i) {
    RequireProfile(illuminant[i] > 0);
    // Moves each row from the illuminant to the white of PCStoXYZ: a row that sums to
    // illuminant[i] sums to PCStoXYZ()[i] afterwards.
    for (uint32_t j = 0; j < 3; ++j) matrix[i][j] = colorants[i][j] / illuminant[i] * PCStoXYZ()[i];
  }
  return matrix;
}

std::optional<zv_matrix_profile> ReadMatrixProfile(const HuxProfile& profile) {
  const bool isGray = profile.IsMatrixGray();
  if (!profile.IsDeviceProfile() || !(isGray || (profile.IsMatrixRGB() && profile.HasMatrixAndCurves()))) return {};

  // Over range, curves are taken as they are, without a limit on their slope.
  const auto tags = isGray ? std::span(&kGrayCurveTag, 1) : std::span<const uint32_t>(kCurveTags);
  const auto curves = ReadCurveTags(profile, tags, {.fOverRange = true});

  constexpr double kDarkEnough = 1e-5;
  zv_matrix_profile result;
  for (size_t i = 0; i < curves.size(); ++i) {
    if (curves[i]->GetValue(0) > kDarkEnough) return {};
    // A later channel whose curve equals the first shares its function object instead of copying
    // the table again.
    result.fDecode[i] =
        i > 0 && curves[i]->SameAs(*curves[0])
            ? result.fDecode[0]
            : std::make_shared<ProfileCurve>(*curves[i], profile.Header().fConnection == HuxSpace::kLab);
  }
  if (!isGray) result.fToPCS = MatrixToD50(profile);
  return result;
}

}  // namespace

std::optional<zv_matrix_profile> GetICCMatrixProfile(std::span<const uint8_t> profile) {
  const auto lock = SharedHuxEngine().Lock();
  try {
    return ReadMatrixProfile(*HuxProfile::Open(SharedHuxEngine(), profile));
  } catch (const HuxException&) {
    return std::nullopt;
  }
}
