// The first directory of Panasonic's raw files gives numbers below those of TIFF meanings of its own.

#include "foundation/math/matrix.h"
#include "metadata/records/tag_reader.h"
#include "negative/tiff/engine_shared.h"
#include "raw/maker_notes/note_values.h"

namespace {

// The three runs 0x0018 to 0x001A, 0x001C to 0x001E and 0x0024 to 0x0026 have names only for their
// ends. The parser turns a code inside a run into an array index by subtracting the first code, so
// these ends must stay in step with the arrays they index.
enum PanasonicTag : uint32_t {
  kTagPanasonicSensorWidth = 0x0002,
  kTagPanasonicSensorHeight = 0x0003,
  kTagPanasonicSensorTop = 0x0004,
  kTagPanasonicSensorLeft = 0x0005,
  kTagPanasonicSensorBottom = 0x0006,
  kTagPanasonicSensorRight = 0x0007,
  kTagPanasonicCFAPattern = 0x0009,
  kTagPanasonicBitsPerSample = 0x000A,
  kTagPanasonicFirstValue = 0x0018,
  kTagPanasonicLastValue = 0x001A,
  kTagPanasonicBlackRed = 0x001C,
  kTagPanasonicBlackBlue = 0x001E,
  kTagPanasonicBalanceRed = 0x0024,
  kTagPanasonicBalanceBlue = 0x0026,
  kTagPanasonicRawFormat = 0x002D,
  kTagPanasonicPreview = 0x002E,
  kTagPanasonicCropTop = 0x002F,
  kTagPanasonicCropLeft = 0x0030,
  kTagPanasonicCropBottom = 0x0031,
  kTagPanasonicCropRight = 0x0032,
  kTagPanasonicRawDataOffset = 0x0118,
  kTagPanasonicDistortion = 0x0119,
  kTagPanasonicLateralColor = 0x011B,
};

/// Every number is a SHORT but the offset of the raw data.
constexpr NoteFormat kPanasonicFormats[] = {
    {kTagPanasonicSensorWidth, kTypeShort},  {kTagPanasonicSensorHeight, kTypeShort},
    {kTagPanasonicSensorTop, kTypeShort},    {kTagPanasonicSensorLeft, kTypeShort},
    {kTagPanasonicSensorBottom, kTypeShort}, {kTagPanasonicSensorRight, kTypeShort},
    {kTagPanasonicCFAPattern, kTypeShort},   {kTagPanasonicBitsPerSample, kTypeShort},
    {kTagPanasonicFirstValue, kTypeShort},   {kTagPanasonicFirstValue + 1, kTypeShort},
    {kTagPanasonicLastValue, kTypeShort},    {kTagPanasonicBlackRed, kTypeShort},
    {kTagPanasonicBlackRed + 1, kTypeShort}, {kTagPanasonicBlackBlue, kTypeShort},
    {kTagPanasonicBalanceRed, kTypeShort},   {kTagPanasonicBalanceRed + 1, kTypeShort},
    {kTagPanasonicBalanceBlue, kTypeShort},  {kTagPanasonicRawFormat, kTypeShort},
    {kTagPanasonicCropTop, kTypeShort},      {kTagPanasonicCropLeft, kTypeShort},
    {kTagPanasonicCropBottom, kTypeShort},   {kTagPanasonicCropRight, kTypeShort},
    {kTagPanasonicRawDataOffset, kTypeLong},
};

// Stream() rewinds the entry's view, so the reader starts at the first byte whatever was read
// before. The result is the reader's own, and the parser passes it on as whether the entry was
// taken.
bool ReadInt(zv_note_values& values, int32_t& field) { return TagReader(values.Stream(), values.Tag())(field); }
bool ReadUint(zv_note_values& values, uint32_t& field) { return TagReader(values.Stream(), values.Tag())(field); }

// Notes where the entry's bytes lie and how many there are, without reading any of them.
zv_block BlockOf(const TagEntry& tag) { return {tag.fOffset, tag.ByteCount()}; }

/// The camera's gains are for the green of its white to equal its red and blue; the neutral is their reciprocal.
void SetAsShotNeutral(zv_shared& shared) {
  // The order is that of the codes 0x0024, 0x0025 and 0x0026, which the parser stores at indices
  // 0, 1 and 2.
  const auto [red, green, blue] = shared.fPanasonic.fWhiteBalance;
  // A zero in any of the three leaves the neutral as it was. Zero red or blue would otherwise be a
  // divisor, and zero green would make the neutral's red and blue zero.
  if (red == 0 || green == 0 || blue == 0) return;
  // Gains of 512, 256 and 384 give a neutral of 0.5, 1 and about 0.67. The cast matters if the
  // gains are integers, as 256 / 512 would then be cut to 0.
  shared.fAsShotNeutral = dng_vector_3(double(green) / red, 1, double(green) / blue);
}

}  // namespace

// Sorts one entry into the record's Panasonic values. The runs of neighbouring codes are handled
// first, by index, and the single codes in the switch. False means that the entry was not taken:
// its code is not listed here, its reader refused it, or it should be a block of bytes and has
// another type.
bool ParsePanasonicTag(zv_shared& shared, zv_note_values& values) {
  zv_panasonic_values& panasonic = shared.fPanasonic;
  // This must come before any read, as it may change the entry's type and count. The preview,
  // distortion and lateral colour entries are not in the table, so they keep their stored type,
  // which the tests for UNDEFINED below rely on.
  values.ReadAs(kPanasonicFormats);
  const TagEntry& tag = values.Tag();
  const uint32_t code = tag.fCode;
  // Code 0x0019 gives index 1, for example. The range test keeps the index between 0 and 2.
  if (code >= kTagPanasonicFirstValue && code <= kTagPanasonicLastValue) {
    return ReadUint(values, panasonic.fValues18[code - kTagPanasonicFirstValue]);
  }
  if (code >= kTagPanasonicBlackRed && code <= kTagPanasonicBlackBlue) {
    return ReadUint(values, panasonic.fBlackLevels[code - kTagPanasonicBlackRed]);
  }
  if (code >= kTagPanasonicBalanceRed && code <= kTagPanasonicBalanceBlue) {
    // Each gain is an entry of its own, so the neutral is worked out again after each one. The
    // order in which they come does not matter: the last to arrive completes the set.
    if (!ReadUint(values, panasonic.fWhiteBalance[code - kTagPanasonicBalanceRed])) return false;
    SetAsShotNeutral(shared);
    return true;
  }
  switch (code) {
    case kTagPanasonicSensorWidth: return ReadUint(values, panasonic.fSensorWidth);
    case kTagPanasonicSensorHeight: return ReadUint(values, panasonic.fSensorHeight);
    case kTagPanasonicSensorTop: return ReadInt(values, panasonic.fSensorBorder.fTop);
    case kTagPanasonicSensorLeft: return ReadInt(values, panasonic.fSensorBorder.fLeft);
    case kTagPanasonicSensorBottom: return ReadInt(values, panasonic.fSensorBorder.fBottom);
    case kTagPanasonicSensorRight: return ReadInt(values, panasonic.fSensorBorder.fRight);
    case kTagPanasonicCFAPattern: return ReadUint(values, panasonic.fCFAPattern);
    case kTagPanasonicBitsPerSample: return ReadUint(values, panasonic.fBitsPerSample);
    case kTagPanasonicRawFormat: return ReadUint(values, panasonic.fRawFormat);
    case kTagPanasonicCropTop: return ReadInt(values, panasonic.fCrop.fTop);
    case kTagPanasonicCropLeft: return ReadInt(values, panasonic.fCrop.fLeft);
    case kTagPanasonicCropBottom: return ReadInt(values, panasonic.fCrop.fBottom);
    case kTagPanasonicCropRight: return ReadInt(values, panasonic.fCrop.fRight);
    case kTagPanasonicRawDataOffset: return ReadUint(values, panasonic.fRawDataOffset);
    case kTagPanasonicPreview:
      // Only an entry of plain bytes is taken as a block; its place and length are kept, and the
      // bytes are left for a later reader.
      if (tag.fType != kTypeUndefined) return false;
      panasonic.fPreview = BlockOf(tag);
      return true;
    case kTagPanasonicDistortion:
      if (tag.fType != kTypeUndefined) return false;
      panasonic.fDistortion = BlockOf(tag);
      return true;
    case kTagPanasonicLateralColor:
      // The same number, as a rational, is the resolution of other directories.
      if (tag.fType != kTypeUndefined) return false;
      panasonic.fLateralColor = BlockOf(tag);
      return true;
    default: return false;
  }
}
