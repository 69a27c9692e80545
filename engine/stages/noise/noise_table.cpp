/*
 * Makes noise profiles from tables of measured or estimated rows. A model name leads to rows,
 * these to a table, and the table to one entry for the wanted speed, scaled or interpolated. Only
 * the last step, ToNoiseProfile, leaves 16-bit levels for the range 0 to 1. The installed source
 * is the one piece of shared state; it is set without a lock, so install it before any lookups run
 * on other threads.
 */
#include "stages/noise/noise_table.h"

#include <cmath>

#include "foundation/core/errors.h"
#include "foundation/core/scalar.h"
#include "foundation/text/ascii.h"
#include "negative/engine_negative.h"

namespace {

constexpr double kMaxLevel = 65535;

// Estimates, not measurements.
constexpr double kTypicalCameraRows[] = {100, 1.1, 750, 800, 8.8, 2000, 6400, 70, 44000};
constexpr double kTypicalPhoneRows[] = {100, 20, 2500, 800, 160, 100000};

struct ModelRows {
  std::string_view fModel;
  std::span<const double> fRows;
};

constexpr ModelRows kTypicalModels[] = {{kTypicalCameraModel, kTypicalCameraRows},
                                        {kTypicalPhoneModel, kTypicalPhoneRows}};

constinit zv_measured_noise_source gMeasuredNoiseSource = nullptr;

std::span<const double> RowsOf(std::string_view model) {
  for (const ModelRows& typical : kTypicalModels) {
    if (MatchesCString(model, typical.fModel)) return typical.fRows;
  }
  Require(gMeasuredNoiseSource != nullptr, "The measured noise of the cameras is not installed");
  return gMeasuredNoiseSource(model);
}

zv_noise_table BuildNoiseTable(std::span<const double> rows, uint32_t planes) {
  zv_noise_table table;
  // Takes whole rows only: three numbers for one plane, seven for three. A shorter rest at the end
  // is ignored.
  for (const size_t rowSize = 1 + 2 * planes; rows.size() >= rowSize; rows = rows.subspan(rowSize)) {
    zv_noise_data_entry entry{rows[0], dng_vector(planes), dng_vector(planes)};
    for (uint32_t plane = 0; plane < planes; ++plane) {
      entry.fScale[plane] = rows[1 + 2 * plane];
      entry.fOffset[plane] = rows[2 + 2 * plane];
    }
    table.push_back(entry);
  }
  return table;
}

bool HasPlanes(const zv_noise_data_entry& entry, uint32_t planes) {
  return planes != 0 && entry.fScale.Count() == planes && entry.fOffset.Count() == planes;
}

// Keeps a speed of zero from becoming a divisor.
double CheckedISO(const zv_noise_data_entry& entry) {
  Require(entry.fISO > 0, "Invalid ISO entry in noise table.");
  return entry.fISO;
}

zv_noise_data_entry EntryFor(const zv_noise_table& table, uint32_t iso) {
  Require(!table.empty(), "Bad table in MakeNoiseProfileFromTable.");
  if (iso == 0) return table.front();
  // Half the speed of a first row of 100, 1.1, 750 gives a scale of 0.55 and an offset of 187.5.
  if (iso <= table.front().fISO) return table.front().Scale(iso / CheckedISO(table.front()));
  if (iso >= table.back().fISO) return table.back().Scale(iso / CheckedISO(table.back()));

  for (size_t row = 1; row < table.size(); ++row) {
    // Checks the order only as far as the search goes, so a fault further up the table shows only
    // at higher speeds.
    Require(table[row].fISO > CheckedISO(table[row - 1]),
            "MakeNoiseProfileFromTable assumes table is sorted in-order of increasing ISO!");
    if (iso <= table[row].fISO) return zv_noise_data_entry::Interpolate(table[row - 1], table[row], iso);
  }
  // Not reached with a sorted table: `iso` is below the last speed here, so the loop has returned
  // by its last row.
  ThrowProgramError("Error in MakeNoiseProfileFromTable logic.");
}

}  // namespace

zv_noise_data_entry zv_noise_data_entry::Interpolate(const zv_noise_data_entry& low, const zv_noise_data_entry& high,
                                                     double iso) {
  const uint32_t planes = low.fScale.Count();
  Require(high.fISO > low.fISO && HasPlanes(low, planes) && HasPlanes(high, planes),
          "Bad src1, src2 for zv_noise_data_entry.");

  const double t = Clamp01((iso - low.fISO) / (high.fISO - low.fISO));
  zv_noise_data_entry entry{Lerp(low.fISO, high.fISO, t), dng_vector(planes), dng_vector(planes)};
  for (uint32_t plane = 0; plane < planes; ++plane) {
    entry.fScale[plane] = Lerp(low.fScale[plane], high.fScale[plane], t);
    // Halfway between offsets of 750 and 2000 this gives 1300, where a plain mean would give 1375.
    entry.fOffset[plane] = Square(Lerp(std::sqrt(low.fOffset[plane]), std::sqrt(high.fOffset[plane]), t));
  }
  return entry;
}

// Gain multiplies level and deviation alike. The variance grows by its square, of which the scale
// term already has one factor in the higher level.
zv_noise_data_entry zv_noise_data_entry::Scale(double gain) const {
  return {fISO * gain, gain * fScale, Square(gain) * fOffset};
}

// Dividing levels by 65535 divides variances by its square. One of those factors goes into the
// level that the scale is multiplied by, so the scale is divided only once.
dng_noise_profile zv_noise_data_entry::ToNoiseProfile() const {
  Require(HasPlanes(*this, fScale.Count()), "Bad zv_noise_data_entry.");
  std::vector<dng_noise_function> functions;
  functions.reserve(fScale.Count());
  for (uint32_t plane = 0; plane < fScale.Count(); ++plane)
    functions.emplace_back(fScale[plane] / kMaxLevel, fOffset[plane] / Square(kMaxLevel));
  return dng_noise_profile(std::move(functions));
}

zv_noise_table BuildNoiseTable1(std::span<const double> rows) { return BuildNoiseTable(rows, 1); }
zv_noise_table BuildNoiseTable3(std::span<const double> rows) { return BuildNoiseTable(rows, 3); }

dng_noise_profile MakeNoiseProfileFromTable(const zv_noise_table& table, uint32_t iso) {
  return EntryFor(table, iso).ToNoiseProfile();
}

uint32_t ScaleISOByPower(const zv_noise_scale_info& info, uint32_t iso) {
  // A power of 1 doubles the speed and 0 keeps it. An unknown speed stays 0 and so still selects
  // the first row.
  return RoundTo<uint32_t>(std::exp2(info.fISOPower) * iso);
}

void InstallMeasuredNoiseSource(zv_measured_noise_source source) { gMeasuredNoiseSource = source; }

dng_noise_profile MakeBuiltinNoiseProfile(std::string_view model, const zv_noise_scale_info& info, uint32_t iso) {
  const std::span<const double> rows = RowsOf(model);
  // Must come before the table is used, as an empty table raises an error there.
  if (rows.empty()) return {};
  return MakeNoiseProfileFromTable(BuildNoiseTable1(rows), ScaleISOByPower(info, iso));
}

dng_noise_profile GetBuiltinNoiseProfile(std::string_view model, const zv_noise_scale_info& info, uint32_t iso) {
  // The noise scale applies to the deviation at an unchanged level, so both terms of the variance
  // take its square: 0.5 leaves a quarter of each.
  const double factor = Square(info.fNoiseScale);
  return ScaleNoiseProfile(MakeBuiltinNoiseProfile(model, info, iso), factor, factor);
}

// The two factors are separate because a gain g needs g and its square, while plain strengthening
// needs the same factor twice. An empty profile stays empty.
dng_noise_profile ScaleNoiseProfile(const dng_noise_profile& profile, double scaleFactor, double offsetFactor) {
  std::vector<dng_noise_function> functions;
  for (uint32_t plane = 0; plane < profile.NumFunctions(); ++plane) {
    const dng_noise_function& function = profile.NoiseFunction(plane);
    functions.emplace_back(function.Scale() * scaleFactor, function.Offset() * offsetFactor);
  }
  return dng_noise_profile(std::move(functions));
}

double NoiseScaleForPixelCounts(dng_point first, dng_point second) {
  // Counted in doubles, since the product of two large sides can overflow 32 bits. Going from 24
  // to 6 million pixels gives sqrt(0.25) = 0.5, and an empty first size gives 1.
  const double firstCount = double(first.v) * first.h;
  return firstCount == 0 ? 1 : std::sqrt(double(second.v) * second.h / firstCount);
}
