#pragma once

// What is known of the noise of cameras whose files do not describe it.

#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "foundation/core/point.h"
#include "foundation/math/matrix.h"
#include "negative/noise_profile.h"

struct zv_noise_scale_info;

/// At one ISO speed, each plane has the variance `scale * level + offset`, counted in 16-bit levels.
struct zv_noise_data_entry {
  /// The offsets are interpolated as standard deviations. A speed outside the two gives the nearer entry.
  static zv_noise_data_entry Interpolate(const zv_noise_data_entry& low, const zv_noise_data_entry& high, double iso);
  /// The same sensor with so many times the gain.
  zv_noise_data_entry Scale(double gain) const;
  dng_noise_profile ToNoiseProfile() const;

  double fISO = 0;
  dng_vector fScale;
  dng_vector fOffset;
};

/// By rising speed.
using zv_noise_table = std::vector<zv_noise_data_entry>;

/// Each row is a speed, followed by a scale and an offset for one plane or for each of three.
zv_noise_table BuildNoiseTable1(std::span<const double> rows);
zv_noise_table BuildNoiseTable3(std::span<const double> rows);

/// Beyond the ends of the table only the gain is taken to change. An unknown speed, 0, gives the first row.
dng_noise_profile MakeNoiseProfileFromTable(const zv_noise_table& table, uint32_t iso);

/// The stand-ins for a camera and for a phone of which nothing is known.
inline constexpr std::string_view kTypicalCameraModel = "Canon EOS 5D Mark II";
inline constexpr std::string_view kTypicalPhoneModel = "Generic Mobile Phone";

uint32_t ScaleISOByPower(const zv_noise_scale_info& info, uint32_t iso);

/// The noise measured on the body whose unique model name is `model`, as the rows of `BuildNoiseTable1`; empty where
/// none has been. The camera data are the readers', so the engine's start installs them here.
using zv_measured_noise_source = std::span<const double> (*)(std::string_view model);
void InstallMeasuredNoiseSource(zv_measured_noise_source source);

/// Of the two stand-ins, or through the installed source, which these raise kErrorProgram without; empty for a model
/// that has no table. Only the second applies the information's noise scale.
dng_noise_profile MakeBuiltinNoiseProfile(std::string_view model, const zv_noise_scale_info& info, uint32_t iso);
dng_noise_profile GetBuiltinNoiseProfile(std::string_view model, const zv_noise_scale_info& info, uint32_t iso);

/// Multiplies every function's two terms.
dng_noise_profile ScaleNoiseProfile(const dng_noise_profile& profile, double scaleFactor, double offsetFactor);

/// How the noise of a pixel changes when a picture of the first size is recorded at the second.
double NoiseScaleForPixelCounts(dng_point first, dng_point second);
