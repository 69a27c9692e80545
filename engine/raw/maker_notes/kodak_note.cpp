// The values that Kodak's readers use, from three places: the directory of camera facts in the maker note and the
// private directory of the compact cameras, and the private directory of the professional bodies.

#include <cmath>

#include "metadata/records/tag_reader.h"
#include "negative/tiff/engine_shared.h"
#include "raw/maker_notes/note_values.h"

namespace {

// Gathers sensor and image sizes, white balance presets, exposure index and the places of
// correction tables into the one fKodak record. Each of the three parsers takes a single entry,
// applies its own directory's formats, and only then reads the value and picks the field by code.
// The compact and body parsers fill the same array of preset neutrals and the same preset index,
// so entries may come in either order: the index is stored apart from the neutrals. A parser
// returns true for a code it knows even when the value is rejected, and false for other codes.
enum KodakNoteTag : uint32_t {
  kTagKodakSensorWidth = 0xF900,
  kTagKodakSensorHeight = 0xF901,
  kTagKodakImageWidth = 0xF907,
  kTagKodakImageHeight = 0xF908,
};

/// The compact cameras' private directory.
enum KodakCompactTag : uint32_t {
  kTagCompactPreset = 0xFA0D,
  kTagCompactSensorWidth = 0xFA13,
  kTagCompactSensorHeight = 0xFA14,
  kTagCompactFirstPreset = 0xFA25,
  kTagCompactLastPreset = 0xFA2A,
  kTagCompactImageWidth = 0xFA31,
  kTagCompactImageHeight = 0xFA32,
};

/// The professional bodies' private directory.
enum KodakBodyTag : uint32_t {
  kTagBodyColumnOffsets = 1039,
  kTagBodyRowOffsets = 1040,
  kTagBodyPreset = 1020,
  kTagBodyColorTemperature = 2118,
  kTagBodyFirstPreset = 2120,
  kTagBodyLastPreset = 2125,
  kTagBodyExposureIndex = 2307,
  kTagBodyLinearization = 2317,
};

constexpr NoteFormat kKodakNoteFormats[] = {
    {kTagKodakSensorWidth, kTypeShort},
    {kTagKodakSensorHeight, kTypeShort},
    {kTagKodakImageWidth, kTypeShort},
    {kTagKodakImageHeight, kTypeShort},
};

// The four presets between the first and the last have no enumerators of their own, so they are
// listed as offsets from the first.
constexpr NoteFormat kKodakCompactFormats[] = {
    {kTagCompactPreset, kTypeByte},          {kTagCompactSensorWidth, kTypeShort},
    {kTagCompactSensorHeight, kTypeShort},   {kTagCompactFirstPreset, kTypeLong},
    {kTagCompactFirstPreset + 1, kTypeLong}, {kTagCompactFirstPreset + 2, kTypeLong},
    {kTagCompactFirstPreset + 3, kTypeLong}, {kTagCompactFirstPreset + 4, kTypeLong},
    {kTagCompactLastPreset, kTypeLong},      {kTagCompactImageWidth, kTypeShort},
    {kTagCompactImageHeight, kTypeShort},
};

constexpr NoteFormat kKodakBodyFormats[] = {
    {kTagBodyPreset, kTypeShort},
    {kTagBodyColorTemperature, kTypeShort},
    {kTagBodyExposureIndex, kTypeRational},
};

/// A preset's levels of red, green and blue, as the neutral they make of white. Levels of 0 leave it out.
bool ReadPresetNeutral(zv_note_values& values, dng_vector& neutral) {
  // An entry too short for three levels still counts as handled, and the neutral keeps what it
  // held.
  if (values.Tag().fCount < 3) return true;
  const TagReader read(values.Stream(), values.Tag());
  const auto red = read.Next<double>();
  const auto green = read.Next<double>();
  const auto blue = read.Next<double>();
  // Written as a negated test so that NaN fails it too; the sum is not finite as soon as one level
  // is infinite.
  if (!(red > 0 && green > 0 && blue > 0) || !std::isfinite(red + green + blue)) return true;
  // Levels are multipliers, so the neutral is their inverse scaled to green: 500, 1000 and 800
  // give 2, 1 and 1.25.
  neutral = dng_vector_3(green / red, 1, green / blue);
  return true;
}

// Stores one side of a size, limited to INT32_MAX so that the cast cannot turn a large value
// negative. It also marks the record as present, which among the helpers here only the sizes do;
// presets and tables leave that mark alone.
bool ReadSize(zv_kodak_values& kodak, int32_t& side, zv_note_values& values) {
  const auto value = TagReader(values.Stream(), values.Tag()).Next<uint32_t>();
  side = static_cast<int32_t>(std::min<uint32_t>(value, INT32_MAX));
  kodak.fPresent = true;
  return true;
}

bool ReadPreset(zv_kodak_values& kodak, zv_note_values& values) {
  const auto preset = TagReader(values.Stream(), values.Tag()).Next<uint32_t>();
  // An index past the end of the neutrals is dropped and the earlier preset stays, so fPreset can
  // index the array without a further check.
  if (preset < kodak.fPresetNeutrals.size()) kodak.fPreset = preset;
  return true;
}

/// A table that the entry holds: its position in the file, and its count of 16-bit values.
bool ReadTable(const zv_note_values& values, uint64_t& offset, uint32_t* count = nullptr) {
  // Only the position is kept and the table itself is not read here. An odd byte count rounds
  // down: 2049 bytes make 1024 values.
  offset = values.Tag().fOffset;
  if (count) *count = static_cast<uint32_t>(std::min<uint64_t>(values.ByteCount() / 2, UINT32_MAX));
  return true;
}

}  // namespace

bool ParseKodakNoteTag(zv_shared& shared, zv_note_values& values) {
  zv_kodak_values& kodak = shared.fKodak;
  values.ReadAs(kKodakNoteFormats);
  switch (values.Tag().fCode) {
    case kTagKodakSensorWidth: return ReadSize(kodak, kodak.fSensorSize.h, values);
    case kTagKodakSensorHeight: return ReadSize(kodak, kodak.fSensorSize.v, values);
    case kTagKodakImageWidth: return ReadSize(kodak, kodak.fImageSize.h, values);
    case kTagKodakImageHeight: return ReadSize(kodak, kodak.fImageSize.v, values);
    default: return false;
  }
}

bool ParseKodakCompactTag(zv_shared& shared, zv_note_values& values) {
  zv_kodak_values& kodak = shared.fKodak;
  values.ReadAs(kKodakCompactFormats);
  const uint32_t code = values.Tag().fCode;
  // The codes of the presets are consecutive, so the distance from the first is the index: 0xFA25
  // fills neutral 0 and 0xFA2A neutral 5. The array must hold at least these six.
  if (code >= kTagCompactFirstPreset && code <= kTagCompactLastPreset) {
    return ReadPresetNeutral(values, kodak.fPresetNeutrals[code - kTagCompactFirstPreset]);
  }
  switch (code) {
    case kTagCompactPreset: return ReadPreset(kodak, values);
    case kTagCompactSensorWidth: return ReadSize(kodak, kodak.fSensorSize.h, values);
    case kTagCompactSensorHeight: return ReadSize(kodak, kodak.fSensorSize.v, values);
    case kTagCompactImageWidth: return ReadSize(kodak, kodak.fImageSize.h, values);
    case kTagCompactImageHeight: return ReadSize(kodak, kodak.fImageSize.v, values);
    default: return false;
  }
}

bool ParseKodakBodyTag(zv_shared& shared, zv_note_values& values) {
  zv_kodak_values& kodak = shared.fKodak;
  values.ReadAs(kKodakBodyFormats);
  const uint32_t code = values.Tag().fCode;
  const TagReader read(values.Stream(), values.Tag());
  // The same six slots as in the compact directory: 2120 fills neutral 0 and 2125 neutral 5.
  if (code >= kTagBodyFirstPreset && code <= kTagBodyLastPreset) {
    return ReadPresetNeutral(values, kodak.fPresetNeutrals[code - kTagBodyFirstPreset]);
  }
  switch (code) {
    case kTagBodyPreset: return ReadPreset(kodak, values);
    case kTagBodyColorTemperature: return read(kodak.fColorTemperature);
    case kTagBodyExposureIndex: {
      const double index = read.Next<double>();
      // Zero, negative numbers, NaN and anything from a million up become 0; the bounds also keep
      // the rounded value within 32 bits. An index of 99.6 is stored as 100.
      kodak.fExposureIndex = index > 0 && index < 1e6 ? static_cast<uint32_t>(std::lround(index)) : 0;
      return true;
    }
    case kTagBodyLinearization: return ReadTable(values, kodak.fLinearization, &kodak.fLinearizationCount);
    case kTagBodyColumnOffsets: return ReadTable(values, kodak.fColumnBlacks);
    case kTagBodyRowOffsets: return ReadTable(values, kodak.fRowBlacks);
    default: return false;
  }
}
