/*
 * Fits a radial warp to the lens records of a shot. PanasonicLX3LateralColor picks a row of
 * lateral colour by focal length; ApplyPanasonicLensWarp turns such a record into one shift curve
 * a plane, and the distortion terms into a radial polynomial. It samples both at sixteen radii,
 * fits four coefficients by least squares for each plane it corrects, and appends the warp to
 * opcode list 3.
 */
#include "raw/panasonic/lens_warp.h"

#include <algorithm>
#include <cmath>

#include "foundation/math/function_1d.h"
#include "foundation/math/least_squares.h"
#include "geometry/warp/rectilinear_warp_opcode.h"
#include "metadata/records/exif.h"
#include "negative/engine_negative.h"
#include "negative/opcodes/warp_params.h"

namespace {

struct LX3Row {
  uint32_t fFocalLength;  ///< 35 mm equivalent.
  std::array<int16_t, 8> fValues;
};

// The first four values of a row serve plane 0 and the last four plane 2. Within each four, three
// go with the radii in turn and the fourth with the outer edge.
constexpr std::array<LX3Row, 14> kLX3Rows = {{
    {18, {145, 16, -383, -2611, -494, -988, -1481, -1975}},
    {24, {278, 200, -594, -3501, -861, -1452, -1340, 78}},
    {26, {286, 222, -433, -2803, -854, -1432, -1476, -44}},
    {28, {296, 265, -285, -1978, -833, -1432, -1509, -509}},
    {30, {290, 290, -179, -1616, -815, -1426, -1536, -770}},
    {32, {277, 307, -58, -1207, -783, -1391, -1560, -1032}},
    {35, {253, 302, 25, -927, -747, -1333, -1572, -1154}},
    {37, {229, 278, 61, -787, -709, -1272, -1551, -1173}},
    {41, {180, 220, 57, -665, -640, -1148, -1467, -1106}},
    {44, {143, 175, 27, -659, -597, -1065, -1382, -1014}},
    {48, {80, 83, -69, -704, -518, -919, -1207, -838}},
    {52, {0, -49, -223, -812, -418, -749, -961, -600}},
    {57, {-94, -207, -428, -972, -301, -543, -667, -331}},
    {60, {-126, -265, -507, -1030, -256, -467, -559, -236}},
}};

constexpr uint32_t kSamples = 16;
constexpr uint32_t kTerms = 4;

}  // namespace

std::optional<zv_panasonic_lens::LateralColor> PanasonicLX3LateralColor(const dng_exif& exif) {
  double focal = exif.fFocalLengthIn35mmFilm;
  if (focal == 0) {
    if (!exif.fFocalLength.IsValid() || exif.fFocalLength.d == 0) return std::nullopt;
    const double f = exif.fFocalLength.As_real64();
    // The crop factor of the zoom, which changes a little over its range.
    double k = 4.705882352941177 - 0.018382352941176627 * (f - 5.1) / 7.700000000000001;
    // Past either end the factor is held. 5.1 mm gives 24 and 12.8 mm gives 60; between them, 8 mm
    // gives 4.699 times 8, which rounds to 38 and so takes the row for 37.
    if (f <= 5.1) k = 4.705882352941177;
    if (f >= 12.8) k = 4.6875;
    focal = std::round(k * f);
  }
  // The nearest row, the later one on a tie.
  const LX3Row* nearest = &kLX3Rows.front();
  // A length of 25 is one away from both 24 and 26, and the <= takes 26. The subtraction is done
  // in double, so an unsigned focal length cannot wrap.
  for (const LX3Row& row : kLX3Rows) {
    if (std::abs(row.fFocalLength - focal) <= std::abs(nearest->fFocalLength - focal)) nearest = &row;
  }
  zv_panasonic_lens::LateralColor lateral;
  lateral.fRadii = {574, 1148, 1722};
  lateral.fLargest = 2296;
  std::copy_n(nearest->fValues.begin(), 4, lateral.fFirst.begin());
  std::copy_n(nearest->fValues.begin() + 4, 4, lateral.fSecond.begin());
  return lateral;
}

void ApplyPanasonicLensWarp(const zv_panasonic_lens& lens, const zv_edges& border, const dng_rect& trim,
                            zv_negative& negative) {
  const bool lateral = lens.fLateralColor && lens.fLateralColor->fLargest != 0;
  const double unit = lateral ? lens.fLateralColor->fLargest : 1;
  std::array<dng_piecewise_linear, 3> shifts;
  for (uint32_t plane = 0; plane < 3; ++plane) {
    // Plane 1 is what the other two are shifted against, so its curve stays at zero.
    if (!lateral || plane == 1) {
      shifts[plane].Add(0, 0);
      shifts[plane].Add(1, 0);
      continue;
    }
    const auto& data = *lens.fLateralColor;
    const auto& values = plane == 0 ? data.fFirst : data.fSecond;
    shifts[plane].Add(0, 0);
    // Radii become fractions of the largest and values thousandths: 574 of 2296 with a value of
    // 145 puts 0.145 at 0.25.
    for (uint32_t i = 0; i < 3; ++i) shifts[plane].Add(data.fRadii[i] / unit, values[i] * 0.001);
    shifts[plane].Add(1, values[3] * 0.001);
  }

  std::array<double, 4> q = {1, 0, 0, 0};
  double scale = 1;
  if (lens.fDistortion && lens.fDistortion->fScale != 0) {
    const auto& terms = lens.fDistortion->fTerms;
    // The terms count in 1/32768, and q[0] also scales the three after it. Without distortion q
    // stays 1, 0, 0, 0, which leaves a radius as it is.
    q[0] = 1 / (terms[0] * 0x1p-15 + 1);
    for (uint32_t i = 1; i < 4; ++i) q[i] = q[0] * terms[i] * 0x1p-15;
    scale = lens.fDistortion->fScale;
  }

  const double centreV = (double(border.fTop) + border.fBottom) / 2 - trim.t;
  const double centreH = (double(border.fLeft) + border.fRight) / 2 - trim.l;
  double reach = 0;
  for (const int32_t v : {trim.t, trim.b}) {
    for (const int32_t h : {trim.l, trim.r}) reach = std::max(reach, std::hypot(v - centreV, h - centreH));
  }
  // An empty trim has to leave here, before its height and width divide the centre.
  if (reach == 0 || trim.IsEmpty()) return;

  dng_warp_params_rectilinear params;
  params.fCenter = dng_point_real64(centreV / trim.H(), centreH / trim.W());
  // A mosaic of three colours, where the negative does not know its colours yet.
  const uint32_t colours = negative.ColorChannels() > 1 ? negative.ColorChannels() : 3;
  params.fPlanes = lateral ? colours : 1;
  for (uint32_t plane = 0; plane < params.fPlanes && plane < 3; ++plane) {
    dng_matrix_nr a(kSamples, kTerms);
    dng_vector_nr b(kSamples);
    for (uint32_t j = 0; j < kSamples; ++j) {
      const double g = j / double(kSamples - 1);
      const double h = reach / unit * g;
      const double u = reach / scale;
      const double x = u * g;
      const double x2 = x * x;
      const double d = (q[0] + q[1] * x2 + q[2] * x2 * x2 + q[3] * x2 * x2 * x2) * x / u;
      // The fit uses the odd powers d, d^3, d^5 and d^7, and its matrix and vectors count from 1.
      // With neither record, d and the target both equal g, so the coefficients come out as 1, 0,
      // 0, 0.
      double power = d;
      for (uint32_t term = 1; term <= kTerms; ++term, power *= d * d) a(j + 1, term) = power;
      b[j + 1] = std::max(h - shifts[plane].Evaluate(h) / unit, 0.0) / (reach / unit);
    }
    const dng_vector_nr c = SolveLeastSquaresNR(a, b);
    params.fRadial[plane] = {c[1], c[2], c[3], c[4]};
  }
  if (!params.IsValid()) return;
  negative.OpcodeList3().Append(std::make_unique<zv_opcode_WarpRectilinear>(params, 0));
}
