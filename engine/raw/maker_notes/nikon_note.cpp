// Nikon's maker note, a TIFF file of its own inside the EXIF data, in its own byte order.

#include <iterator>
#include <string>

#include "metadata/records/tag_reader.h"
#include "negative/tiff/engine_shared.h"
#include "raw/maker_notes/note_values.h"

namespace {

// Collects the white balance, black levels, crop, compression and the places of larger tables into
// fNikon, one entry at a time. ParseNikonNoteTag applies the number formats before it looks at the
// code, then reads the value itself or hands it to a helper. White balance may arrive from three
// entries, and each has a field of its own, so none overwrites another. The lens data and the
// linearization table are recorded by position and not read here.
enum NikonTag : uint32_t {
  kTagNikonWhiteBalance = 0x0005,
  kTagNikonWhiteBalanceLevels = 0x000C,
  kTagNikonWhiteBalanceGains = 0x0014,
  kTagNikonActiveDLighting = 0x0022,
  kTagNikonBlackLevels = 0x003D,
  kTagNikonCropArea = 0x0045,
  kTagNikonResampledSize = 0x0046,
  kTagNikonLensCurve = 0x008C,
  kTagNikonCompression = 0x0093,
  kTagNikonLinearization = 0x0096,
  kTagNikonColorBalance = 0x0097,
};

/// The entries that the cameras write as numbers. 0x0014 is a number in some bodies and a record of bytes in others.
constexpr NoteFormat kNikonFormats[] = {
    {kTagNikonWhiteBalanceLevels, kTypeRational}, {kTagNikonActiveDLighting, kTypeShort},
    {kTagNikonBlackLevels, kTypeShort},           {kTagNikonCropArea, kTypeShort},
    {kTagNikonResampledSize, kTypeShort},         {kTagNikonCompression, kTypeShort},
};

constexpr uint32_t kVersionLength = 4;

/// The layouts of the colour-balance record that are not enciphered: where its four levels start, and their order.
struct ColorBalanceLayout {
  std::string_view fVersion;
  uint32_t fLevelsOffset;  ///< In bytes.
  bool fGreensTogether;    ///< Red, green, green, blue; else red, green, blue, green.
};

constexpr ColorBalanceLayout kColorBalanceLayouts[] = {
    {"0102", 10, true},
    {"0103", 20, false},
};

// Compares the record's four-character version with the listed layouts. A version that is not
// listed, or a record too short for its levels, leaves the neutral as it was and still counts as
// handled.
bool ParseColorBalance(zv_nikon_values& nikon, zv_note_values& values) {
  if (values.ByteCount() < kVersionLength) return true;
  dng_stream& bytes = values.Stream();
  const std::string version = bytes.GetText(kVersionLength);
  for (const ColorBalanceLayout& layout : kColorBalanceLayouts) {
    // Four levels of 16 bits take 8 bytes, so version 0102 needs at least 18 bytes and 0103 at
    // least 28.
    if (version != layout.fVersion || values.ByteCount() < layout.fLevelsOffset + 8) continue;
    double levels[4];
    dng_sub_stream field = bytes.SubStream(layout.fLevelsOffset, std::size(levels), sizeof(uint16_t));
    for (double& level : levels) level = field.Get_uint16();
    const double red = levels[0];
    const double green = layout.fGreensTogether ? (levels[1] + levels[2]) / 2 : (levels[1] + levels[3]) / 2;
    const double blue = layout.fGreensTogether ? levels[3] : levels[2];
    // A zero level would mean a division by zero below, or a neutral of 0 where green is the one
    // missing.
    if (red <= 0 || green <= 0 || blue <= 0) return true;
    dng_vector neutral(3);
    // Under version 0103, levels 512, 256, 400, 256 give red 512, green 256 and blue 400, hence a
    // neutral of 0.5, 1, 0.64.
    neutral[0] = green / red;
    neutral[1] = 1;
    neutral[2] = green / blue;
    nikon.fColorBalanceNeutral = neutral;
  }
  return true;
}

/// Red and blue multipliers, and two more that are 1.
bool ParseWhiteBalanceLevels(zv_nikon_values& nikon, zv_note_values& values) {
  const TagEntry& tag = values.Tag();
  if (tag.fCount < 2 || (tag.fType != kTypeRational && tag.fType != kTypeShort && tag.fType != kTypeLong)) return false;
  const TagReader read(values.Stream(), tag);
  const double red = read.Next<double>();
  const double blue = read.Next<double>();
  // The negated comparisons turn away NaN as well as zero and negative multipliers.
  if (!(red > 0) || !(blue > 0)) return true;
  // Green's multiplier is taken as 1, so red 2 and blue 1.6 give 0.5, 1, 0.625.
  nikon.fLevelsNeutral = dng_vector_3(1 / red, 1, 1 / blue);
  return true;
}

// Two entries share the six values of fResampleCrop: the crop area fills 0 to 3 and the resampled
// size 4 and 5. An entry with another count is ignored, and either one sets the flag by itself.
bool ParseResampleCrop(zv_nikon_values& nikon, zv_note_values& values, uint32_t first, uint32_t count) {
  if (values.Tag().fCount != count) return true;
  const TagReader read(values.Stream(), values.Tag());
  for (uint32_t i = 0; i < count; ++i) nikon.fResampleCrop[first + i] = read.Next<uint32_t>();
  nikon.fHasResampleCrop = true;
  return true;
}

}  // namespace

bool ParseNikonNoteTag(zv_shared& shared, zv_note_values& values, bool bigEndian) {
  zv_nikon_values& nikon = shared.fNikon;
  values.ReadAs(kNikonFormats);
  const TagEntry& tag = values.Tag();
  switch (tag.fCode) {
    case kTagNikonWhiteBalance: return TagReader(values.Stream(), tag)(nikon.fWhiteBalance);
    case kTagNikonWhiteBalanceLevels: return ParseWhiteBalanceLevels(nikon, values);
    case kTagNikonActiveDLighting: return TagReader(values.Stream(), tag)(nikon.fActiveDLighting);
    case kTagNikonCompression: return TagReader(values.Stream(), tag)(nikon.fCompression);
    case kTagNikonBlackLevels: {
      if (tag.fCount != 4 || tag.fType != kTypeShort) return false;
      std::array<uint16_t, 4> blacks{};
      for (uint32_t i = 0; i < 4; ++i) blacks[i] = values.Uint16(i).value_or(0);
      nikon.fBlackLevels = blacks;
      return true;
    }
    case kTagNikonWhiteBalanceGains: {
      // The type tells the two kinds of this entry apart: a record of bytes is refused here and
      // reported as not handled.
      if (tag.fCount < 2 || (tag.fType != kTypeRational && tag.fType != kTypeShort && tag.fType != kTypeLong)) {
        return false;
      }
      const TagReader read(values.Stream(), tag);
      const double red = read.Next<double>();
      const double blue = read.Next<double>();
      // Kept as multipliers, without inversion or a check for zero, unlike fLevelsNeutral.
      nikon.fWhiteBalanceGains = {red, blue};
      return true;
    }
    case kTagNikonCropArea: return ParseResampleCrop(nikon, values, 0, 4);
    case kTagNikonResampledSize: return ParseResampleCrop(nikon, values, 4, 2);
    case kTagNikonLensCurve: nikon.fLensDataOffset = tag.fOffset; return true;
    case kTagNikonLinearization:
      // The byte order is kept beside the block, since the table's bytes are still undecoded and
      // their order belongs to the note.
      nikon.fLinearization = {tag.fOffset, tag.ByteCount()};
      nikon.fNoteBigEndian = bigEndian;
      return true;
    case kTagNikonColorBalance: return ParseColorBalance(nikon, values);
    default: return false;
  }
}
