/*
 * Finds the maker block by its mark and turns its directory into the record's Phase One values.
 * Control runs from the check of the mark to the directory's loop, which bounds each entry and
 * hands it on to be stored by its tag. Offsets in the block count from the block's start, and
 * those kept for later readers are moved to positions in the file. The values gather in a local
 * record, which is stored once the directory ends or breaks off; the as-shot neutral and the ISO
 * speed are then filled in where they are still missing.
 */
#include "raw/maker_notes/phase_one_note.h"

#include <algorithm>
#include <bit>
#include <string>

#include "foundation/core/errors.h"
#include "foundation/streams/stream.h"
#include "metadata/records/exif.h"
#include "negative/tiff/engine_shared.h"

namespace {

// Four 32-bit words: tag, type, size and value.
constexpr uint32_t kEntrySize = 16;
constexpr uint64_t kDirectoryOffset = 8;  ///< Where the block's header gives the directory's offset.
// The count of entries takes the first four of these bytes; the entries start after all eight.
constexpr uint32_t kDirectoryHeader = 8;
constexpr uint32_t kLargestISO = 32000;

struct Entry {
  uint32_t fTag;
  uint32_t fSize;
  uint32_t fValue;  ///< The data themselves when they take at most four bytes, else their offset in the block.
};

// Stores one entry by its tag and passes over tags it does not know. The caller has already
// checked that data of more than four bytes lie inside the block.
void Take(zv_phase_one_values& p, dng_stream& block, uint64_t blockStart, const Entry& e) {
  // With the block at 8, an offset of 1000 in it becomes position 1008 in the file.
  const auto position = [&] { return blockStart + e.fValue; };
  const auto located = [&] { return zv_block{position(), e.fSize}; };
  // The word holds the bits of a float, not a whole number to convert: 0x41C80000 is 25.0.
  const auto real = [&] { return double(std::bit_cast<float>(e.fValue)); };
  switch (e.fTag) {
    case 256: p.fOrientation = e.fValue; break;
    case 260: p.fBaseISO = e.fValue; break;
    case 261: p.fISO = e.fValue; break;
    case 263:
      // Three 32-bit reals take 12 bytes. At this size the value must be an offset, and one that
      // was checked against the block's end.
      if (e.fSize >= 12) {
        dng_sub_stream levels = block.SubStream(e.fValue, e.fSize);
        for (double& value : p.fWhiteBalance) {
          const double level = levels.Get_real32();
          // The reciprocal is kept, so a level of 4 becomes 0.25. A level that is not positive
          // becomes 0, which later stops a neutral from being made.
          value = level > 0 ? 1 / level : 0;
        }
      }
      break;
    case 264: p.fRawWidth = e.fValue; break;
    case 265: p.fRawHeight = e.fValue; break;
    case 266: p.fLeftMargin = e.fValue; break;
    case 267: p.fTopMargin = e.fValue; break;
    case 268: p.fWidth = e.fValue; break;
    case 269: p.fHeight = e.fValue; break;
    case 270: p.fRawFormat = e.fValue; break;
    case 271: p.fRawData = located(); break;
    case 272: p.fCalibration = located(); break;
    // The low half comes first: 0x12345678 gives 0x5678, then 0x1234.
    case 274: p.fKey = {uint16_t(e.fValue), uint16_t(e.fValue >> 16)}; break;
    case 523: p.fCalibrationSet = e.fValue; break;
    case 528: p.fSensorTemperature = real(); break;
    case 540: p.fStripOffsets = located(); break;
    case 541: p.fBlackLevel = e.fValue; break;
    case 542: p.fResponseScale = e.fValue; break;
    case 543: p.fRowBlacks = located(); break;
    case 546: p.fSplitColumn = e.fValue; break;
    case 547: p.fRowBlackPairs = located(); break;
    case 548: p.fSplitRow = e.fValue; break;
    case 549: p.fColumnBlackPairs = located(); break;
    case 551: p.fBinning = e.fValue; break;
    default: break;
  }
}

void ParseDirectory(dng_stream& block, uint64_t blockStart, zv_phase_one_values& values) {
  const uint64_t directory = block.SubStream(kDirectoryOffset, sizeof(uint32_t)).Get_uint32();
  const uint64_t size = block.Length();
  // Both bounds: the directory begins after the block's header and its count lies inside the block.
  if (directory < 12 || directory + kDirectoryHeader > size) return;
  // The check above keeps this subtraction from wrapping. A block of 1000 bytes with its directory
  // at 900 has room for 92 / 16, so 5 whole entries, and a larger stated count is cut to that.
  const uint64_t room = (size - directory - kDirectoryHeader) / kEntrySize;
  const uint64_t count = std::min<uint64_t>(block.SubStream(directory, sizeof(uint32_t)).Get_uint32(), room);
  for (uint64_t i = 0; i < count; ++i) {
    dng_sub_stream fields = block.SubStream(directory + kDirectoryHeader + i * kEntrySize, kEntrySize);
    Entry entry{};
    entry.fTag = fields.Get_uint32();
    fields.Get_uint32();  // A type, which the tags themselves fix.
    entry.fSize = fields.Get_uint32();
    entry.fValue = fields.Get_uint32();
    // Data of up to four bytes sit in the value itself, so there is no offset to check. The sum is
    // made in 64 bits, since 0xFFFFFFF0 + 0x20 would wrap to 0x10 in 32 and pass.
    const bool inside = entry.fSize <= 4 || uint64_t{entry.fValue} + entry.fSize <= size;
    if (!inside) continue;
    Take(values, block, blockStart, entry);
  }
}

}  // namespace

bool HasPhaseOneBlock(dng_stream& stream) {
  if (stream.Length() < kPhaseOneBlockOffset + 4) return false;
  const std::string mark = stream.SubStream(kPhaseOneBlockOffset, 4).GetText(4);
  // Each mark repeats one letter, so it reads the same before the byte order is known.
  return mark == "IIII" || mark == "MMMM";
}

void ParsePhaseOneBlock(dng_stream& stream, zv_shared& shared, dng_exif& exif) {
  if (!HasPhaseOneBlock(stream)) return;
  const uint64_t start = kPhaseOneBlockOffset;
  dng_sub_stream block = stream.SubStream(start, stream.Length() - start);
  // The byte order has to be set before the directory is read, as every number in it depends on
  // it.
  block.SetBigEndian(block.GetText(4) == "MMMM");
  zv_phase_one_values values;
  values.fPresent = true;
  try {
    ParseDirectory(block, start, values);
  } catch (const dng_exception& error) {
    // A block cut short keeps what it gave.
    if (error.ErrorCode() != kErrorEndOfFile && error.ErrorCode() != kErrorBadFormat) throw;
  }
  shared.fPhaseOne = values;
  const auto& balance = values.fWhiteBalance;
  if (shared.fAsShotNeutral.IsEmpty() && balance[0] > 0 && balance[1] > 0 && balance[2] > 0) {
    // The camera's gains for grey, as the neutral they make white of, relative to green.
    dng_vector neutral(3);
    // Stored levels of 4, 2 and 5 were kept as 0.25, 0.5 and 0.2, which gives a neutral of 0.5, 1
    // and 0.4.
    for (uint32_t i = 0; i < 3; ++i) neutral[i] = balance[i] / balance[1];
    shared.fAsShotNeutral = neutral;
  }
  if (exif.fISOSpeedRatings[0] == 0 && values.fISO >= 1 && values.fISO <= kLargestISO) {
    exif.fISOSpeedRatings[0] = values.fISO;
  }
}
