#pragma once

// Colour routines on one row of each plane. The destination may be the source, and every result lies within 0..1
// unless a table says otherwise.

#include <array>
#include <cstddef>
#include <cstdint>

class dng_1d_table;
class dng_hue_sat_map;
class dng_matrix;
class dng_vector;

template <size_t kPlanes>
using SourceRows = std::array<const float*, kPlanes>;
using RGBRows = std::array<float*, 3>;

namespace reference {

/// Clips each channel at the camera's white, so that blown highlights stay neutral, then applies the matrix.
void CameraThreeToRGB(SourceRows<3> src, RGBRows dst, uint32_t count, const dng_vector& white,
                      const dng_matrix& matrix);
void CameraFourToRGB(SourceRows<4> src, RGBRows dst, uint32_t count, const dng_vector& white, const dng_matrix& matrix);

void RGBToGrayLinear(SourceRows<3> src, float* dst, uint32_t count, const dng_matrix& matrix);
void RGBToRGBMatrix(SourceRows<3> src, RGBRows dst, uint32_t count, const dng_matrix& matrix);

void LookUpCurve32(const float* src, float* dst, uint32_t count, const dng_1d_table& table);

/// Applies the curve to the largest and the smallest channel and keeps the third in proportion, and so the hue.
void ToneCurveRGB(SourceRows<3> src, RGBRows dst, uint32_t count, const dng_1d_table& table);

/// The map must be valid. When it has a value axis and both tables are given, it works on encoded values.
void ApplyHueSatTable(SourceRows<3> src, RGBRows dst, uint32_t count, const dng_hue_sat_map& map,
                      const dng_1d_table* encodeTable, const dng_1d_table* decodeTable);

}  // namespace reference
