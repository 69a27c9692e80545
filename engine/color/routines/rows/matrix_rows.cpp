/*
 * Converts 8-bit RGB and 16-bit XYZ through a 3x3 integer matrix. RGB sources first go through a
 * table for each channel, and RGB results are read from output tables indexed by the matrix
 * product, while XYZ enters or leaves the matrix directly. ConvertEachRun drives each row, so the
 * arithmetic is skipped for a pixel identical to the one before.
 */
#include "color/routines/rows/matrix_rows.h"

#include "color/routines/rows/repeated_pixels.h"
#include "color/transforms/shaper_records.h"
#include "foundation/core/scalar.h"

namespace {

/// Three products of a coefficient and an XYZ sample can pass 31 bits.
using Triple = std::array<int64_t, 3>;

Triple Linearize(const HuxInputCurves& curves, HuxPixel8 rgb) {
  return {curves[0][rgb[1]], curves[1][rgb[2]], curves[2][rgb[3]]};
}

// Adding half of `1 << kShift` rounds to nearest, and negative sums are clamped to 0. With a shift
// of 13 a coefficient of 8192 stands for 1: 8192 * 1000 + 4096 shifts down to 1000.
template <int kShift, uint16_t kLimit>
uint16_t Mix(const std::array<int16_t, 3>& row, const Triple& v) {
  const int64_t sum = row[0] * v[0] + row[1] * v[1] + row[2] * v[2] + (1 << (kShift - 1));
  return static_cast<uint16_t>(Clamp(sum >> kShift, 0, kLimit));
}

template <class Record>
HuxPixel8 MixAndEncode(const Record& record, const Triple& values) {
  const auto channel = [&](size_t c) {
    // The index can equal `kIntervals`, so each output table needs `kIntervals + 1` entries.
    return record.fOutput.f8[c][Mix<16, HuxOutputTables::kIntervals>(record.fMatrix[c], values)];
  };
  return {0, channel(0), channel(1), channel(2)};
}

}  // namespace

void HuxRowMatrixRGBtoRGB(const void* src, void* dst, size_t count, const HuxRGBToRGBRecord& record) {
  ConvertEachRun<HuxPixel8>(src, dst, count,
                            [&](HuxPixel8 rgb) { return MixAndEncode(record, Linearize(record.fInput, rgb)); });
}

void HuxRowMatrixRGBtoXYZ(const void* src, void* dst, size_t count, const HuxRGBToXYZRecord& record) {
  ConvertEachRun<HuxPixel8>(src, dst, count, [&](HuxPixel8 rgb) {
    const Triple linear = Linearize(record.fInput, rgb);
    const auto channel = [&](size_t c) { return Mix<13, UINT16_MAX>(record.fMatrix[c], linear); };
    return HuxPixel16{0, channel(0), channel(1), channel(2)};
  });
}

void HuxRowXYZtoMatrixRGB(const void* src, void* dst, size_t count, const HuxXYZToRGBRecord& record) {
  ConvertEachRun<HuxPixel16>(src, dst, count,
                             [&](HuxPixel16 xyz) { return MixAndEncode(record, {xyz[1], xyz[2], xyz[3]}); });
}
