/*
 * Checks, serialises and queries tables that map RGB through curves or a cube. Set and ReadData
 * apply the same checks to dimensions, sample count and options before the content is shared. Put
 * and ReadData mirror each other field by field, and both rely on GridSample, so a change to one
 * needs the same change in the other.
 */
#include "settings/tables/rgb_table.h"

#include <algorithm>

#include "foundation/core/errors.h"
#include "foundation/streams/stream.h"

namespace {

constexpr uint32_t kVersion = 1;

// Returns n samples for curves and n cubed for a cube, so 32 divisions give 32768. The lower bound
// of 2 also keeps GridSample from dividing by zero.
size_t CheckedSampleCount(const dng_rgb_table_data& data) {
  const size_t n = data.fDivisions;
  if (data.fDimensions == 1) {
    RequireFormat(n >= 2 && n <= 4096, "Invalid 1D divisions");
    return n;
  }
  RequireFormat(data.fDimensions == 3, "Invalid dimensions");
  RequireFormat(n >= 2 && n <= 32, "Invalid 3D divisions");
  return n * n * n;
}

void CheckOptions(const dng_rgb_table_data& data) {
  RequireFormat(data.fPrimaries <= RGBTablePrimaries::kRec2020, "Unknown RGB table primaries");
  RequireFormat(data.fGamma <= RGBTableGamma::kRec2020, "Unknown RGB table gamma");
  RequireFormat(data.fGamut <= RGBTableGamut::kExtend, "Unknown RGB table gamut processing option");
  RequireFormat(data.HasValidAmounts(), "Invalid min/max amount for RGB table");
}

/// Samples are stored as their differences, modulo 65536, from this near-identity, because those compress well.
std::array<uint16_t, 3> GridSample(const dng_rgb_table_data& data, uint32_t index) {
  const uint32_t n = data.fDivisions;
  // Adding n / 2 rounds the division: five divisions give 0, 16384, 32768, 49151 and 65535. The
  // largest product, 4095 * 65535, fits 32 bits. The formula is part of the stored form, so
  // changing it would alter fingerprints and misread existing tables.
  const auto level = [n](uint32_t i) { return static_cast<uint16_t>((n / 2 + i * 65535) / (n - 1)); };
  if (data.fDimensions == 1) return {level(index), level(index), level(index)};
  // With 5 divisions, index 38 is red 1, green 2, blue 3, as 38 = 1 * 25 + 2 * 5 + 3.
  return {level(index / (n * n)), level(index / n % n), level(index % n)};
}

}  // namespace

void dng_rgb_table_data::Put(dng_stream& stream) const {
  for (const uint32_t word : {static_cast<uint32_t>(BigTableKind::kRGB), kVersion, fDimensions, fDivisions})
    stream.Put_uint32(word);
  for (uint32_t index = 0; index < fSamples.size(); ++index) {
    const auto grid = GridSample(*this, index);
    // A sample of 100 at grid level 16384 is stored as 49252, and adding 16384 modulo 65536 gives
    // 100 again. The padding entry is not written, so it does not affect the fingerprint.
    for (size_t c = 0; c < grid.size(); ++c) stream.Put_uint16(static_cast<uint16_t>(fSamples[index][c] - grid[c]));
  }
  stream.Put_uint32(static_cast<uint32_t>(fPrimaries));
  stream.Put_uint32(static_cast<uint32_t>(fGamma));
  stream.Put_uint32(static_cast<uint32_t>(fGamut));
  stream.Put_real64(fMinAmount);
  stream.Put_real64(fMaxAmount);
}

void dng_rgb_table::Set(dng_rgb_table_data data) {
  RequireFormat(data.fSamples.size() == CheckedSampleCount(data));
  CheckOptions(data);
  Adopt(std::make_shared<dng_rgb_table_data>(std::move(data)));
}

bool dng_rgb_table::IsValid() const {
  if (!dng_big_table::IsValid()) return false;
  return Amount() > 0 || (Data().fPrimaries != RGBTablePrimaries::kProPhoto && Data().fGamut == RGBTableGamut::kClip);
}

const dng_rgb_table_data& dng_rgb_table::Data() const {
  // Tests only for content, because IsValid itself calls this method and testing validity here
  // would recurse without end.
  Require(fData != nullptr, "Invalid RGB Table");
  return static_cast<const dng_rgb_table_data&>(*fData);
}

bool dng_rgb_table::Monochrome() const {
  // In one dimension equal samples mean equal curves for the three channels, not grey output.
  if (!fData || Data().fDimensions != 3) return false;
  // Colours beyond narrower primaries keep some of their colour when the gamut is extended.
  if (Data().fPrimaries != RGBTablePrimaries::kProPhoto && Data().fGamut == RGBTableGamut::kExtend) return false;
  return std::ranges::all_of(Data().fSamples, [](const auto& s) { return s[0] == s[1] && s[1] == s[2]; });
}

std::shared_ptr<const dng_big_table_data> dng_rgb_table::ReadData(dng_stream& stream) const {
  RequireFormat(BigTableKind{stream.Get_uint32()} == BigTableKind::kRGB, "Not a RGB table");
  RequireFormat(stream.Get_uint32() == kVersion, "Unknown RGB table version");

  auto data = std::make_shared<dng_rgb_table_data>();
  data->fDimensions = stream.Get_uint32();
  data->fDivisions = stream.Get_uint32();
  // The count is checked before the resize, so a damaged header cannot request a huge allocation.
  data->fSamples.resize(CheckedSampleCount(*data));
  for (uint32_t index = 0; auto& sample : data->fSamples) {
    const auto grid = GridSample(*data, index++);
    for (size_t c = 0; c < grid.size(); ++c) sample[c] = static_cast<uint16_t>(stream.Get_uint16() + grid[c]);
  }
  data->fPrimaries = RGBTablePrimaries{stream.Get_uint32()};
  data->fGamma = RGBTableGamma{stream.Get_uint32()};
  data->fGamut = RGBTableGamut{stream.Get_uint32()};
  data->fMinAmount = stream.Get_real64();
  data->fMaxAmount = stream.Get_real64();
  CheckOptions(*data);
  return data;
}
