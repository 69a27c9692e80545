#pragma once

#include <cstdint>

#include "settings/tables/big_table.h"

class dng_hue_sat_map;

/// What the value axis of a look table is spaced evenly in.
enum class LookTableEncoding : uint32_t { kLinear, kSRGB };

/// Shifts hue, saturation and value.
class dng_look_table final : public dng_big_table {
 public:
  /// Raises kErrorBadFormat for what could not be read back.
  void Set(const dng_hue_sat_map& map, LookTableEncoding encoding, double minAmount = 1, double maxAmount = 1);
  void SetInvalid() { *this = {}; }

  // These two raise unless the table is valid.
  const dng_hue_sat_map& Map() const;
  LookTableEncoding Encoding() const;

  /// Whether every saturation scale is 0.
  bool Monochrome() const;
  bool MakesMonochrome() const override { return IsValid() && Amount() == 1 && Monochrome(); }

  bool operator==(const dng_look_table& other) const { return SameTable(other); }

 private:
  struct Data;

  const Data& ValidData() const;
  BigTableKind TableKind() const override { return BigTableKind::kLook; }
  std::shared_ptr<const dng_big_table_data> ReadData(dng_stream& stream) const override;
};
