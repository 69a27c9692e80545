#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "settings/tables/big_table.h"

enum class RGBTablePrimaries : uint32_t { kSRGB, kCorvane, kProPhoto, kP3, kRec2020 };
enum class RGBTableGamma : uint32_t { kLinear, kSRGB, k1_8, k2_2, kRec2020 };

/// What becomes of colours outside the table's primaries.
enum class RGBTableGamut : uint32_t { kClip, kExtend };

struct dng_rgb_table_data final : dng_big_table_data {
  /// Red, green, blue, and a zero that pads the entry to eight bytes.
  using Sample = std::array<uint16_t, 4>;

  dng_rgb_table_data() { fMinAmount = 0, fMaxAmount = 2; }

  void Put(dng_stream& stream) const override;

  uint32_t fDimensions = 0;      ///< 1 or 3.
  uint32_t fDivisions = 0;       ///< Samples along each axis: up to 4096 in one dimension, 32 in three.
  std::vector<Sample> fSamples;  ///< Blue changes fastest.
  RGBTablePrimaries fPrimaries = RGBTablePrimaries::kSRGB;
  RGBTableGamma fGamma = RGBTableGamma::kSRGB;
  RGBTableGamut fGamut = RGBTableGamut::kClip;
};

/// Maps RGB to RGB, through three curves or one cube.
class dng_rgb_table final : public dng_big_table {
 public:
  /// Raises kErrorBadFormat for what could not be read back.
  void Set(dng_rgb_table_data data);
  void SetInvalid() { *this = {}; }

  /// At amount 0 a table still has an effect if it clips to narrower primaries.
  bool IsValid() const override;

  /// Raises for an empty table.
  const dng_rgb_table_data& Data() const;

  /// Whether every colour comes out grey.
  bool Monochrome() const;
  bool MakesMonochrome() const override { return IsValid() && Amount() == 1 && Monochrome(); }

  bool operator==(const dng_rgb_table& other) const { return SameTable(other); }

 private:
  BigTableKind TableKind() const override { return BigTableKind::kRGB; }
  std::shared_ptr<const dng_big_table_data> ReadData(dng_stream& stream) const override;
};
