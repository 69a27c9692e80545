/*
 * Measures in each row the wave that repeats every seven columns, then subtracts it while scaling
 * the samples up. NotchFilterA2 needs two passes over the source, because the limit on a stripe's
 * strength is drawn from the waves of all rows. It refuses an image before the second pass, the
 * only one that writes.
 */
#include "stages/demosaic/notch_filter.h"

#include <algorithm>
#include <array>
#include <complex>
#include <span>
#include <vector>

#include "foundation/core/scalar.h"
#include "foundation/host/abort_sniffer.h"
#include "foundation/host/host.h"
#include "foundation/image/image.h"

namespace {

constexpr uint32_t kMaxRows = 2456;
constexpr size_t kPeriod = 7;
/// Two periods hold each phase once in either colour of the row.
constexpr size_t kGroup = 2 * kPeriod;

/// The cosine and sine of each column's phase, times 14218.
constexpr std::array<int32_t, kPeriod> kCosines = {12809, 3164, -8864, -14218, -8864, 3164, 12810};
constexpr std::array<int32_t, kPeriod> kSines = {6169, 13861, 11116, 0, -11116, -13861, -6169};

/// The amplitude and phase of a row's stripes.
using Wave = std::complex<float>;

Wave MeasureWave(std::span<const uint16_t> row) {
  constexpr double kGainPerGroup = 86365.54051584;
  // Only whole groups count, so that an even level in either colour almost cancels: the cosines
  // sum to 1 and the sines to 0. A row of 30 columns is measured over 28. There must be at least
  // one group, which the caller's width test ensures.
  const size_t groups = row.size() / kGroup;
  int64_t inPhase = 0;
  int64_t quadrature = 0;
  for (size_t col = 0; col < groups * kGroup; ++col) {
    inPhase += kCosines[col % kPeriod] * row[col];
    quadrature += kSines[col % kPeriod] * row[col];
  }
  const double scale = 1 / (double(groups) * kGainPerGroup);
  return {float(double(inPhase) * scale), float(double(quadrature) * scale)};
}

void RemoveWave(std::span<uint16_t> row, Wave wave, double gain) {
  constexpr int kGainBits = 11;
  const auto fixedGain = RoundTo<int64_t>(gain * (1 << kGainBits));
  std::array<int32_t, kPeriod> stripes;
  // The scales cancel: a wave of amplitude 1 sums to 7 x 14218 per group, and dividing by
  // kGainPerGroup and then multiplying by 14218 / 16384 gives about 1 again. The gain is included
  // because the stripes are subtracted from samples already scaled.
  for (size_t k = 0; k < kPeriod; ++k)
    stripes[k] = RoundTo<int32_t>((double(wave.real()) * kCosines[k] + double(wave.imag()) * kSines[k]) * gain / 16384);
  for (size_t col = 0; col < row.size(); ++col) {
    // With a white level of 4000 the fixed gain is 33554, and a sample of 4000 becomes 65535.
    const int64_t scaled = (fixedGain * row[col] + (1 << (kGainBits - 1))) >> kGainBits;
    row[col] = uint16_t(Clamp(scaled - stripes[col % kPeriod], 0, 65535));
  }
}

}  // namespace

bool NotchFilterA2(dng_host& host, const dng_image& src, dng_image& dst, uint32_t whiteLevel) {
  const dng_sniffer_task_scope task(host.Sniffer(), "NotchFilterA2");
  if (src.Height() > kMaxRows || src.Width() < kGroup) return false;

  std::vector<uint16_t> samples(src.Width());
  const auto readRow = [&](size_t index) {
    host.SniffForAbort();
    const dng_rect area = dng_rect::OfSize(1, src.Width()) + src.Bounds().TL() + dng_point(int32_t(index), 0);
    dng_pixel_buffer row(area, 0, 1, PixelType::kUint16, PlanarConfiguration::kPlanar, samples.data());
    src.Get(row);
    return row;
  };

  std::vector<Wave> waves;
  std::vector<float> amplitudes;
  for (size_t index = 0; index < src.Height(); ++index) {
    readRow(index);
    amplitudes.push_back(std::abs(waves.emplace_back(MeasureWave(samples))));
  }

  // The quieter rows show the camera's own stripes; anything stronger is in the scene.
  std::ranges::sort(amplitudes);
  // Of 2400 rows, this is the 801st quietest amplitude. If it is 0, more than a third of the rows
  // have no wave.
  const float limit = amplitudes[amplitudes.size() / 3];
  if (limit == 0) return false;

  for (size_t index = 0; index < waves.size(); ++index) {
    const dng_pixel_buffer row = readRow(index);
    // A wave within the limit is removed whole and a stronger one only up to the limit: at a limit
    // of 10, an amplitude of 30 is cut to a third.
    RemoveWave(samples, waves[index] * (limit / std::max(std::abs(waves[index]), limit)), 65535.0 / whiteLevel);
    dst.Put(row);
  }
  return true;
}
