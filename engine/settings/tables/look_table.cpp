/*
 * Holds a hue, saturation and value map as shareable table content and defines its serialised
 * form. Set and ReadData both end in the Data constructor, which checks divisions, samples,
 * encoding and limits, so content that breaks these rules never reaches Adopt. The accessors for
 * map and encoding go through ValidData, which raises for an empty or missing table.
 */
#include "settings/tables/look_table.h"

#include <algorithm>
#include <cmath>

#include "foundation/color/hue_sat_map.h"
#include "foundation/core/errors.h"
#include "foundation/streams/stream.h"

namespace {

enum Version : uint32_t { kFixedAmount = 1, kWithAmountLimits = 2 };

// The ranges are tested first, which keeps the product within 32 bits: at most 360 * 256 * 256 =
// 23592960. Divisions of 36, 16 and 32 give 18432 and pass; 36, 16 and 33 give 19008 and raise.
void CheckDivisions(uint32_t hues, uint32_t saturations, uint32_t values) {
  constexpr uint32_t kMaxSamples = 18432;
  RequireFormat(hues >= 1 && hues <= 360 && saturations >= 2 && saturations <= 256 && values >= 1 && values <= 256 &&
                hues * saturations * values <= kMaxSamples);
}

bool IsFinite(const dng_hue_sat_map::HSBModify& delta) {
  return std::isfinite(delta.fHueShift) && std::isfinite(delta.fSatScale) && std::isfinite(delta.fValScale);
}

}  // namespace

struct dng_look_table::Data final : dng_big_table_data {
  Data(const dng_hue_sat_map& map, LookTableEncoding encoding, double minAmount, double maxAmount)
      : fMap(map),
        fEncoding(encoding),
        fMonochrome(std::ranges::all_of(map.Deltas(), [](const auto& delta) { return delta.fSatScale == 0; })) {
    fMinAmount = minAmount;
    fMaxAmount = maxAmount;
    CheckDivisions(map.HueDivisions(), map.SatDivisions(), map.ValDivisions());
    RequireFormat(std::ranges::all_of(map.Deltas(), IsFinite));
    RequireFormat(encoding <= LookTableEncoding::kSRGB, "Unknown look table encoding");
    RequireFormat(HasValidAmounts(), "Invalid min/max amount for look table");
  }

  void Put(dng_stream& stream) const override {
    // Limits of exactly 1 are left out, and ReadData puts them back. A version 2 stream with both
    // limits at 1 gets the same fingerprint as its version 1 twin, because the digest covers what
    // is written here.
    const Version version = fMinAmount == 1 && fMaxAmount == 1 ? kFixedAmount : kWithAmountLimits;
    stream.Put_uint32(static_cast<uint32_t>(BigTableKind::kLook));
    stream.Put_uint32(version);
    for (const uint32_t count : {fMap.HueDivisions(), fMap.SatDivisions(), fMap.ValDivisions()})
      stream.Put_uint32(count);
    for (const auto& delta : fMap.Deltas()) {
      for (const float value : {delta.fHueShift, delta.fSatScale, delta.fValScale}) stream.Put_real32(value);
    }
    stream.Put_uint32(static_cast<uint32_t>(fEncoding));
    if (version == kFixedAmount) return;
    stream.Put_real64(fMinAmount);
    stream.Put_real64(fMaxAmount);
  }

  dng_hue_sat_map fMap;
  LookTableEncoding fEncoding;
  bool fMonochrome;
};

void dng_look_table::Set(const dng_hue_sat_map& map, LookTableEncoding encoding, double minAmount, double maxAmount) {
  Adopt(std::make_shared<Data>(map, encoding, minAmount, maxAmount));
}

const dng_look_table::Data& dng_look_table::ValidData() const {
  Require(IsValid(), "Invalid Look Table");
  // The cast holds because Set and ReadData create nothing but Data, and the cache is separate for
  // each kind.
  return static_cast<const Data&>(*fData);
}

const dng_hue_sat_map& dng_look_table::Map() const { return ValidData().fMap; }
LookTableEncoding dng_look_table::Encoding() const { return ValidData().fEncoding; }
bool dng_look_table::Monochrome() const { return IsValid() && ValidData().fMonochrome; }

std::shared_ptr<const dng_big_table_data> dng_look_table::ReadData(dng_stream& stream) const {
  RequireFormat(BigTableKind{stream.Get_uint32()} == BigTableKind::kLook, "Not a look table");
  const uint32_t version = stream.Get_uint32();
  RequireFormat(version == kFixedAmount || version == kWithAmountLimits, "Unknown look table version");

  const uint32_t hues = stream.Get_uint32();
  const uint32_t saturations = stream.Get_uint32();
  const uint32_t values = stream.Get_uint32();
  // Must come before SetDivisions, so that counts from a damaged stream do not size the map.
  CheckDivisions(hues, saturations, values);
  dng_hue_sat_map map;
  map.SetDivisions(hues, saturations, values);
  // Braces evaluate the three reads from left to right; as ordinary function arguments they could
  // run in another order.
  for (auto& delta : map.WriteableDeltas()) delta = {stream.Get_real32(), stream.Get_real32(), stream.Get_real32()};

  // The enumeration can hold any 32-bit value, so an unknown one gets this far and is rejected by
  // the Data constructor.
  const LookTableEncoding encoding{stream.Get_uint32()};
  const double minAmount = version == kFixedAmount ? 1 : stream.Get_real64();
  const double maxAmount = version == kFixedAmount ? 1 : stream.Get_real64();
  return std::make_shared<Data>(map, encoding, minAmount, maxAmount);
}
