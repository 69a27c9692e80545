// The entries of Olympus's and Pentax's maker notes that the readers use. Olympus spreads them over the directories
// that its note names; each number means one thing in all of them, but for 0x0100, which holds the levels of the shot
// only in the image-processing directory and a preview, a flag or a name in the others.

#include <type_traits>
#include <vector>

#include "metadata/records/tag_reader.h"
#include "negative/tiff/engine_shared.h"
#include "raw/maker_notes/note_values.h"

namespace {

enum OlympusTag : uint32_t {
  kTagOlympusAsShotLevels = 0x0100,
  kTagOlympusWhiteBalance2 = 0x0102,
  kTagOlympusWhiteBalance = 0x010A,
  kTagOlympusWhiteBalance3 = 0x010C,
  kTagOlympusWhiteBalanceAlso = 0x0122,
  kTagOlympusWhiteBalanceVector1 = 0x0125,
  kTagOlympusWhiteBalanceVector2 = 0x0126,
  kTagOlympusBlackLevels = 0x0600,
  kTagOlympusValidBits = 0x0611,
  kTagOlympusCropLeft = 0x0612,
  kTagOlympusCropTop = 0x0613,
  kTagOlympusCropWidth = 0x0614,
  kTagOlympusCropHeight = 0x0615,
  kTagOlympusPackingMode = 0x0620,
  kTagOlympusFirstCoding = 0x0640,
  kTagOlympusLastCoding = 0x0649,
  kTagOlympusFirstCoding2 = 0x0650,
  kTagOlympusLastCoding2 = 0x0653,
  kTagOlympusLevels = 0x0805,
  kTagOlympusImageArea = 0x1113,
  kTagOlympusLensCorrection = 0x1502,
  kTagOlympusDistortion = 0x150A,
  kTagOlympusLateralColor = 0x150C,
  kTagOlympusLateralColorOff = 0x150D,
};

/// The entries whose type is known from the cameras; the others are read as they are stored.
constexpr NoteFormat kOlympusFormats[] = {
    {kTagOlympusAsShotLevels, kTypeShort},     {kTagOlympusWhiteBalance2, kTypeShort},
    {kTagOlympusWhiteBalance, kTypeShort},     {kTagOlympusWhiteBalance3, kTypeShort},
    {kTagOlympusWhiteBalanceAlso, kTypeShort}, {kTagOlympusBlackLevels, kTypeShort},
    {kTagOlympusValidBits, kTypeShort},        {kTagOlympusCropLeft, kTypeShort},
    {kTagOlympusCropTop, kTypeShort},          {kTagOlympusCropWidth, kTypeLong},
    {kTagOlympusCropHeight, kTypeLong},        {kTagOlympusLevels, kTypeSShort},
    {kTagOlympusImageArea, kTypeShort},
};

constexpr uint32_t kFirstCodings = kTagOlympusLastCoding - kTagOlympusFirstCoding + 1;
/// Far more than any camera gives; a bound on what a damaged note can make us keep.
constexpr uint32_t kMaxSamples = 64;

enum PentaxTag : uint32_t {
  kTagPentaxPreviewLength = 0x0003,
  kTagPentaxPreviewStart = 0x0004,
  kTagPentaxDynamicRange = 0x0069,  ///< Four bytes, of which the first is 1 when the range was expanded.
  kTagPentaxWhiteLevel = 0x007E,
  kTagPentaxHuffman = 0x0085,
  kTagPentaxHuffmanTable = 0x0220,
  kTagPentaxBlackLevels = 0x0200,
  kTagPentaxWhiteBalance = 0x0201,
  kTagPentaxCropArea = 0x023E,
  kTagPentaxPixelShift = 0x0243,  ///< A record whose first byte is 0 for a single frame.
};

constexpr NoteFormat kPentaxFormats[] = {
    {kTagPentaxPreviewLength, kTypeLong}, {kTagPentaxPreviewStart, kTypeLong}, {kTagPentaxDynamicRange, kTypeByte},
    {kTagPentaxWhiteLevel, kTypeLong},    {kTagPentaxBlackLevels, kTypeShort}, {kTagPentaxWhiteBalance, kTypeShort},
    {kTagPentaxCropArea, kTypeShort},     {kTagPentaxPixelShift, kTypeByte},
};

template <class T>
bool ReadList(zv_note_values& values, std::vector<T>& list) {
  if (values.Tag().fCount > kMaxSamples) return true;
  const TagReader read(values.Stream(), values.Tag());
  std::vector<T> found(values.Tag().fCount);
  for (T& value : found) {
    // The lens's coefficients are fractions.
    if constexpr (std::is_floating_point_v<T>) {
      value = read.Next<double>();
    } else {
      value = static_cast<T>(read.Next<int32_t>());
    }
  }
  list = std::move(found);
  return true;
}

template <class T, size_t kCount>
bool ReadArray(zv_note_values& values, std::array<T, kCount>& array) {
  const TagReader read(values.Stream(), values.Tag());
  std::array<T, kCount> found = array;
  for (size_t i = 0; i < std::min<size_t>(kCount, values.Tag().fCount); ++i)
    found[i] = static_cast<T>(read.Next<uint32_t>());
  array = found;
  return true;
}

}  // namespace

bool ParseOlympusNoteTag(zv_shared& shared, zv_note_values& values) {
  zv_olympus_values& olympus = shared.fOlympus;
  const uint32_t code = values.Tag().fCode;
  values.ReadAs(kOlympusFormats);
  const TagReader read(values.Stream(), values.Tag());
  if (code >= kTagOlympusFirstCoding && code <= kTagOlympusLastCoding) {
    olympus.fCodingParameters[code - kTagOlympusFirstCoding] = read.Next<uint32_t>() & 0xFFFF;
    return true;
  }
  if (code >= kTagOlympusFirstCoding2 && code <= kTagOlympusLastCoding2) {
    olympus.fCodingParameters[kFirstCodings + code - kTagOlympusFirstCoding2] = read.Next<uint32_t>() & 0xFFFF;
    return true;
  }
  switch (code) {
    case kTagOlympusAsShotLevels:
      if (values.Tag().fParent != kParentOlympusImageProcessing) return false;
      return ReadArray(values, olympus.fAsShotLevels);
    case kTagOlympusWhiteBalance:
    case kTagOlympusWhiteBalanceAlso: return ReadArray(values, olympus.fWhiteBalance);
    case kTagOlympusWhiteBalance2: return ReadArray(values, olympus.fWhiteBalance2);
    case kTagOlympusWhiteBalance3: return ReadArray(values, olympus.fWhiteBalance3);
    case kTagOlympusWhiteBalanceVector1: return ReadList(values, olympus.fWhiteBalanceVector1);
    case kTagOlympusWhiteBalanceVector2: return ReadList(values, olympus.fWhiteBalanceVector2);
    case kTagOlympusBlackLevels: return ReadArray(values, olympus.fBlackLevels);
    case kTagOlympusValidBits: return ReadArray(values, olympus.fValidBits);
    case kTagOlympusCropLeft: return read(olympus.fCropLeft);
    case kTagOlympusCropTop: return read(olympus.fCropTop);
    case kTagOlympusCropWidth: return read(olympus.fCropWidth);
    case kTagOlympusCropHeight: return read(olympus.fCropHeight);
    case kTagOlympusPackingMode: return read(olympus.fPackingMode);
    case kTagOlympusLevels: return ReadArray(values, olympus.fLevels);
    case kTagOlympusImageArea: return ReadArray(values, olympus.fImageArea);
    case kTagOlympusLensCorrection: return read(olympus.fLensCorrectionKind);
    case kTagOlympusDistortion: return ReadList(values, olympus.fDistortion);
    case kTagOlympusLateralColor: return ReadList(values, olympus.fLateralColor);
    case kTagOlympusLateralColorOff: olympus.fLateralColorOff = read.Next<uint32_t>() != 0; return true;
    default: return false;
  }
}

namespace {

/// The code description of the compressed data: its kind, six header values, then a 16-bit code for each symbol and
/// a byte of its length. A description that the note cuts short is left out whole.
bool ReadPentaxHuffman(zv_note_values& values, zv_pentax_values::Huffman& huffman) {
  constexpr uint32_t kHeaderWords = 6;
  const std::optional<uint16_t> kind = values.Uint16(0);
  if (!kind || (*kind != 1 && *kind != 3)) return true;
  zv_pentax_values::Huffman found;
  found.fKind = *kind;
  found.fCount = *kind == 3 ? 15 : 13;
  for (uint32_t i = 0; i < found.fHeader.size(); ++i) found.fHeader[i] = values.Uint16(1 + i).value_or(0);
  const uint32_t firstCode = 1 + kHeaderWords;
  const uint64_t lengths = 2 * uint64_t{firstCode + found.fCount};
  if (lengths + found.fCount > values.ByteCount()) return true;
  // The codes, 16 bits each, then their lengths, a byte each.
  dng_sub_stream table = values.Stream().SubStream(2 * firstCode, 3 * uint64_t{found.fCount});
  for (uint32_t i = 0; i < found.fCount; ++i) found.fCodes[i] = table.Get_uint16();
  for (uint32_t i = 0; i < found.fCount; ++i) found.fLengths[i] = table.Get_uint8();
  huffman = found;
  return true;
}

/// The camera's levels of red, the two greens and blue for the shot, as the neutral they make of white.
bool ReadPentaxNeutral(zv_shared& shared, zv_note_values& values) {
  std::array<uint32_t, 4> levels{};
  TagReader(values.Stream(), values.Tag()).UpTo(levels);
  if (values.Tag().fCount < 4 || shared.fAsShotNeutral.NotEmpty()) return true;
  if (levels[0] == 0 || levels[1] == 0 || levels[3] == 0) return true;
  const double green = levels[1];
  shared.fAsShotNeutral = dng_vector_3(green / levels[0], 1, green / levels[3]);
  return true;
}

/// The crop, four 16-bit numbers. An entry that holds anything else stays damaged, so that the reader does not take it
/// for a note without a crop.
bool ReadPentaxCrop(zv_note_values& values, zv_pentax_values& pentax) {
  pentax.fCropArea.reset();
  pentax.fCropDamaged = true;
  if (values.Tag().fType != kTypeShort || values.Tag().fCount != 4) return true;
  std::array<uint16_t, 4> crop{};
  ReadArray(values, crop);
  pentax.fCropArea = crop;
  pentax.fCropDamaged = false;
  return true;
}

}  // namespace

void MarkUnreadPentaxTag(zv_shared& shared, const TagEntry& tag) {
  if (tag.fCode != kTagPentaxCropArea) return;
  shared.fPentax.fCropArea.reset();
  shared.fPentax.fCropDamaged = true;
}

bool ParsePentaxNoteTag(zv_shared& shared, zv_note_values& values) {
  zv_pentax_values& pentax = shared.fPentax;
  values.ReadAs(kPentaxFormats);
  const TagReader read(values.Stream(), values.Tag());
  switch (values.Tag().fCode) {
    case kTagPentaxPreviewLength: return read(shared.fMakerNotePreview.fCount);
    case kTagPentaxPreviewStart: {
      const int64_t start = values.Tag().fOffsetBase + int64_t{read.Next<uint32_t>()};
      shared.fMakerNotePreview.fOffset = start < 0 ? 0 : uint64_t(start);
      return true;
    }
    // The cameras write their codes in the table entry; the other, where a file has it, is another record, unless
    // it holds a whole description.
    case kTagPentaxHuffman:
      if (pentax.fHasHuffmanTable) return true;
      return ReadPentaxHuffman(values, pentax.fHuffman);
    case kTagPentaxHuffmanTable:
      ReadPentaxHuffman(values, pentax.fHuffman);
      pentax.fHasHuffmanTable = pentax.fHuffman.fCount != 0;
      return true;
    case kTagPentaxBlackLevels: return ReadArray(values, pentax.fBlackLevels);
    case kTagPentaxWhiteBalance: return ReadPentaxNeutral(shared, values);
    case kTagPentaxDynamicRange: pentax.fDynamicRange = read.Next<uint32_t>() == 1; return true;
    case kTagPentaxWhiteLevel: return read(pentax.fWhiteLevel);
    case kTagPentaxCropArea: return ReadPentaxCrop(values, pentax);
    case kTagPentaxPixelShift: pentax.fPixelShift = read.Next<uint32_t>() != 0; return true;
    default: return false;
  }
}
