// Every entry of a maker note or private directory that a reader takes, written once in the type that the maker's
// cameras use for it and once as UNDEFINED bytes, as many cameras write their numbers, must read alike.

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "foundation/host/engine_host.h"
#include "foundation/streams/stream.h"
#include "raw/file_info.h"
#include "support/tiff_builder.h"

namespace {

using test::TiffDirectory;
using namespace std::string_view_literals;

/// Where an entry lies: a maker note of a make, one of its directories, or a directory of the file itself.
enum class Place {
  kCanon,
  kEpson,
  kFujifilm,
  kKodak,
  kKodakCompact,  ///< The private directory of IFD 0's entry 65024.
  kKodakBody,     ///< That of entry 33424.
  kNikon,
  kOlympus,
  kOlympusImageProcessing,
  kPanasonic,  ///< IFD 0 of a raw file.
  kPentax,
  kSamsung,
  kSony,
  kSonyRaw,  ///< IFD 0 of a raw file.
};

// The test's trace indexes this by the value of a Place, so the names must stand in the order of
// the enum: kKodakBody is 5 and finds "Kodak body". A place added to the enum alone would shift
// the names after it or read past the end.
constexpr std::string_view kPlaceNames[] = {
    "Canon",     "Epson",         "Fujifilm",
    "Kodak",     "Kodak compact", "Kodak body",
    "Nikon",     "Olympus",       "Olympus image processing",
    "Panasonic", "Pentax",        "Samsung",
    "Sony",      "Sony raw",
};

using SetEntry = std::function<void(TiffDirectory&)>;

// What a maker's note needs around its directory: the make that goes into IFD 0, the bytes before
// the directory, and the point from which its offsets count.
struct Note {
  std::string_view fMake;
  // May hold zero bytes, and is empty where the directory begins at the note's first byte.
  std::string fHeader;
  bool fFromNote;  ///< Offsets count from the note's start, else from the file's.
};

// The byte-order mark of TIFF, which the Olympus and Pentax headers repeat inside the note.
std::string Order(bool bigEndian) { return bigEndian ? "MM" : "II"; }

// Gives the header in the note's own byte order, which FileWith may have set apart from the
// file's.
Note NoteOf(Place place, bool bigEndian) {
  switch (place) {
    case Place::kCanon: return {"Canon", "", false};
    // The sv suffix carries the length of the literal, so the zeros inside it survive. Built from
    // a plain character pointer, the string would stop at the first zero and hold 5 bytes instead
    // of 8.
    case Place::kEpson: return {"SEIKO EPSON CORP.", std::string("EPSON\0\1\0"sv), false};
    // The last four bytes are 12 in little-endian order, which is the length of this header and so
    // the place of the directory behind it.
    case Place::kFujifilm: return {"FUJIFILM", std::string("FUJIFILM\x0c\0\0\0"sv), true};
    case Place::kKodak: return {"EASTMAN KODAK COMPANY", "", false};
    case Place::kNikon: {
      // A whole TIFF header of eight bytes: the order mark, 42 (the asterisk) and the offset 8 of
      // the first directory, with both numbers in the note's byte order.
      const std::string tiff = bigEndian ? std::string("MM\0*\0\0\0\x08"sv) : std::string("II*\0\x08\0\0\0"sv);
      return {"NIKON CORPORATION", std::string("Nikon\0\2\x10\0\0"sv) + tiff, true};
    }
    case Place::kOlympus:
    case Place::kOlympusImageProcessing: {
      // The number 3 as two bytes in the note's order. With the eight bytes of the name and the
      // two of the order mark, the header comes to 12 bytes.
      const std::string version = bigEndian ? std::string("\0\3"sv) : std::string("\3\0"sv);
      return {"OLYMPUS IMAGING CORP.", std::string("OLYMPUS\0"sv) + Order(bigEndian) + version, true};
    }
    case Place::kPentax: return {"PENTAX Corporation", std::string("PENTAX \0"sv) + Order(bigEndian), true};
    // There is no header at all, yet offsets count from the note, so the directory starts at
    // offset 0.
    case Place::kSamsung: return {"SAMSUNG", "", true};
    case Place::kSony: return {"SONY", "", false};
    // The places without a maker note end here, but FileWith handles them before it asks for one.
    // A new maker-note place needs its own case, or its file would carry an empty make.
    default: return {};
  }
}

/// The bytes of a maker note that holds the entry, whose first byte lies at `offset` in the file.
std::vector<uint8_t> NoteBytes(Place place, const Note& note, const SetEntry& set, uint32_t offset, bool bigEndian) {
  std::vector<uint8_t> bytes(note.fHeader.begin(), note.fHeader.end());
  // Nikon's offsets count from the TIFF header that follows its ten bytes.
  const uint32_t base = place == Place::kNikon ? 10 : 0;
  // Where the directory starts, in the terms its own offsets use. Olympus gives 12 - 0 + 0 = 12,
  // Nikon 18 - 10 + 0 = 8, which agrees with the offset in its TIFF header, and Epson 8 + offset,
  // since its offsets count from the file's start.
  const uint32_t start = static_cast<uint32_t>(bytes.size()) - base + (note.fFromNote ? 0 : offset);
  TiffDirectory entries;
  set(entries);
  std::vector<uint8_t> directory;
  if (place == Place::kOlympusImageProcessing) {
    // The image-processing directory, which the note's entry 0x2040 points to, right after the note's own.
    constexpr uint32_t kOneEntryDirectory = 2 + 12 + 4;
    TiffDirectory main;
    // A directory of one entry takes two bytes for the count, twelve for the entry and four for
    // the link to the next, 18 in all. The Olympus start of 12 thus makes this entry point to 30.
    // A second entry in the note's directory would move the inner one and make the constant wrong.
    main.Set(0x2040, kTypeIFD, {1.0 * (start + kOneEntryDirectory)});
    directory = main.Encode(start, bigEndian);
    // Encoded for the same place that the pointer above names, because values too long for their
    // entry are found through offsets that depend on it.
    const std::vector<uint8_t> sub = entries.Encode(start + kOneEntryDirectory, bigEndian);
    directory.insert(directory.end(), sub.begin(), sub.end());
  } else {
    directory = entries.Encode(start, bigEndian);
  }
  bytes.insert(bytes.end(), directory.begin(), directory.end());
  return bytes;
}

// Builds a complete file around the entries that `set` writes. They go straight into IFD 0, into a
// Kodak private directory that IFD 0 points to, or into a maker note reached through the EXIF
// directory. Whatever IFD 0 points to is added first, since its offset must be known when IFD 0 is
// written by Finish.
std::vector<uint8_t> FileWith(Place place, const SetEntry& set, bool bigEndian) {
  // Panasonic's raw files carry this number in the header where plain TIFF has 42.
  constexpr uint16_t kMagicRW2 = 0x55;
  test::TiffBuilder builder(bigEndian, place == Place::kPanasonic ? kMagicRW2 : uint16_t{kMagicTIFF});
  TiffDirectory first;
  switch (place) {
    case Place::kPanasonic:
      set(first);
      // The make is written whether or not `set` adds anything, so the files of one row differ
      // only in the entry under test.
      first.SetText(kTagMake, "Panasonic");
      break;
    case Place::kSonyRaw:
      set(first);
      first.SetText(kTagMake, "SONY");
      break;
    case Place::kKodakCompact:
    case Place::kKodakBody: {
      TiffDirectory entries;
      set(entries);
      const uint32_t offset = builder.Add(entries);
      // The two Kodak places hold their entries alike and differ only in the IFD 0 entry that
      // leads to them.
      first.Set(place == Place::kKodakBody ? kTagKodakKDCPrivateIFD : kTagKodakDCRPrivateIFD, kTypeLong,
                {1.0 * offset});
      first.SetText(kTagMake, "EASTMAN KODAK COMPANY");
      break;
    }
    default: {
      // Fujifilm's note is little-endian in every file.
      const bool noteBigEndian = bigEndian && place != Place::kFujifilm;
      // For a big-endian Fujifilm file only the note turns little-endian; IFD 0 and the EXIF
      // directory keep the builder's order.
      const Note note = NoteOf(place, noteBigEndian);
      // The note's bytes follow the EXIF directory's one entry.
      const uint32_t exifOffset = builder.NextOffset();
      // The note has to know its place in the file before it is encoded, as some makers count
      // offsets from the file's start. With the EXIF directory at 8, the note lies at 8 + 18 = 26.
      // Another EXIF entry would push the note further and break those offsets.
      const std::vector<uint8_t> bytes = NoteBytes(place, note, set, exifOffset + 2 + 12 + 4, noteBigEndian);
      builder.Add(TiffDirectory().SetBytes(kTagMakerNote, kTypeUndefined, bytes));
      first.Set(kTagExifIFD, kTypeLong, {1.0 * exifOffset});
      first.SetText(kTagMake, note.fMake);
    }
  }
  return builder.Finish(first);
}

using Observed = std::vector<double>;

// Turns a field into a list of doubles, so that one comparison serves fields of every type. A
// single number becomes a list of one.
template <class T>
Observed Values(const T& values) {
  if constexpr (std::is_arithmetic_v<T>) {
    return {static_cast<double>(values)};
  } else {
    // Iterators do not convert to double, so the braces choose the vector's range constructor and
    // not a list of two values.
    return {values.begin(), values.end()};
  }
}
// An optional without a value gives an empty list, which stays distinct from a stored zero, {0}.
template <class T>
Observed Values(const std::optional<T>& values) {
  return values ? Values(*values) : Observed{};
}
// A vector of no elements gives an empty list, so a neutral that was never filled compares as
// absent.
Observed Values(const dng_vector& vector) {
  Observed values;
  for (uint32_t i = 0; i < vector.Count(); ++i) values.push_back(vector[i]);
  return values;
}
// The order top, left, bottom, right matters: the row for Canon's entry 0x00E0 picks elements 0
// and 3 from this list.
Observed Values(const zv_edges& edges) {
  return {1.0 * edges.fTop, 1.0 * edges.fLeft, 1.0 * edges.fBottom, 1.0 * edges.fRight};
}
// Multiplying by 1.0 makes doubles of the coordinates, since a braced list refuses to convert an
// integer variable to double by itself.
Observed Values(const dng_point& point) { return {1.0 * point.v, 1.0 * point.h}; }

// One entry to test: where it lies, what is written in it and which part of the shared data shows
// that it was read.
struct Row {
  Place fPlace;
  uint32_t fCode;
  TagType fType;  ///< As the cameras write it.
  // These must change what fObserve sees from its state without the entry, as the test requires a
  // difference.
  std::vector<double> fValues;
  // Returns copies as doubles, so the result may outlive the zv_info it was taken from.
  std::function<Observed(const zv_shared&)> fObserve;
};

// The argument is pasted after "s.", so it may be a path with an index, such as
// fKodak.fPresetNeutrals[0], and not just the name of a member.
#define OBSERVE(field) [](const zv_shared& s) { return Values(s.field); }

/// Small numbers that fit every type, distinct where a reader keeps several.
std::vector<double> Count(size_t count, double first = 10) {
  std::vector<double> values(count);
  // Count(4) gives 10, 13, 16, 19. The longest use, Count(582), ends at 10 + 3 * 581 = 1753, which
  // still fits a signed 16-bit number.
  for (size_t i = 0; i < count; ++i) values[i] = first + 3 * i;
  return values;
}

// The table is built on the first call and lives until the program ends, so the reference stays
// valid.
const std::vector<Row>& Rows() {
  // Where several entries fill parts of one field, each has its own row and the whole field is
  // observed. Panasonic's 0x0004 to 0x0007 all watch fSensorBorder: each file sets one part, and
  // the rest stay as they are without their entries.
  static const std::vector<Row> rows = {
      // Canon reads its records by the places of their fields.
      {Place::kCanon, 0x0081, kTypeLong, {1234}, OBSERVE(fCanon.fRawDataOffset)},
      {Place::kCanon,
       0x009A,
       kTypeLong,
       {20, 6000, 4000, 12, 8},
       [](const zv_shared& s) {
         // One entry fills all four fields, so they are joined in one list and a difference in any
         // of them fails the row.
         return Observed{1.0 * s.fCanon.fCropWidth, 1.0 * s.fCanon.fCropHeight, 1.0 * s.fCanon.fCropLeft,
                         1.0 * s.fCanon.fCropTop};
       }},
      {Place::kCanon, 0x00A0, kTypeSShort, Count(14),
       [](const zv_shared& s) {
         // Of the 14 values written, the row watches the three fields named here.
         return Observed{1.0 * s.fCanon.fColorTemperature, 1.0 * s.fCanon.fShiftBlueAmber,
                         1.0 * s.fCanon.fShiftGreenMagenta};
       }},
      {Place::kCanon, 0x00E0, kTypeSShort, Count(17),
       [](const zv_shared& s) {
         // Elements 0 and 3 are the top and right borders, so the left and bottom ones take no
         // part in the comparison.
         return Observed{1.0 * s.fCanon.fSensorWidth, 1.0 * s.fCanon.fSensorHeight, Values(s.fCanon.fSensorBorder)[0],
                         Values(s.fCanon.fSensorBorder)[3]};
       }},
      {Place::kCanon, 0x4001, kTypeShort, Count(582), [](const zv_shared& s) { return Values(s.fAsShotNeutral); }},
      {Place::kCanon, 0x4018, kTypeSLong, {20, 0, 0, 1, 0}, OBSERVE(fCanon.fHighlightTonePriority)},
      {Place::kCanon, 0x4021, kTypeLong, {16, 1, 2, 0}, OBSERVE(fCanon.fMultipleExposure)},

      {Place::kEpson, 0x020B, kTypeLong, {3008}, OBSERVE(fEpson.fWidth)},
      {Place::kEpson, 0x020C, kTypeLong, {2000}, OBSERVE(fEpson.fHeight)},

      {Place::kFujifilm, 0x1403, kTypeShort, {400}, OBSERVE(fFujifilm.fDynamicRange)},

      {Place::kKodak, 0xF900, kTypeShort, {3000}, OBSERVE(fKodak.fSensorSize)},
      {Place::kKodak, 0xF901, kTypeShort, {2000}, OBSERVE(fKodak.fSensorSize)},
      {Place::kKodak, 0xF907, kTypeShort, {2992}, OBSERVE(fKodak.fImageSize)},
      {Place::kKodak, 0xF908, kTypeShort, {1992}, OBSERVE(fKodak.fImageSize)},
      {Place::kKodakCompact, 0xFA0D, kTypeByte, {2}, OBSERVE(fKodak.fPreset)},
      {Place::kKodakCompact, 0xFA13, kTypeShort, {3000}, OBSERVE(fKodak.fSensorSize)},
      {Place::kKodakCompact, 0xFA14, kTypeShort, {2000}, OBSERVE(fKodak.fSensorSize)},
      {Place::kKodakCompact, 0xFA25, kTypeLong, {300, 256, 410}, OBSERVE(fKodak.fPresetNeutrals[0])},
      {Place::kKodakCompact, 0xFA26, kTypeLong, {300, 256, 410}, OBSERVE(fKodak.fPresetNeutrals[1])},
      {Place::kKodakCompact, 0xFA27, kTypeLong, {300, 256, 410}, OBSERVE(fKodak.fPresetNeutrals[2])},
      {Place::kKodakCompact, 0xFA28, kTypeLong, {300, 256, 410}, OBSERVE(fKodak.fPresetNeutrals[3])},
      {Place::kKodakCompact, 0xFA29, kTypeLong, {300, 256, 410}, OBSERVE(fKodak.fPresetNeutrals[4])},
      {Place::kKodakCompact, 0xFA2A, kTypeLong, {300, 256, 410}, OBSERVE(fKodak.fPresetNeutrals[5])},
      {Place::kKodakCompact, 0xFA31, kTypeShort, {2992}, OBSERVE(fKodak.fImageSize)},
      {Place::kKodakCompact, 0xFA32, kTypeShort, {1992}, OBSERVE(fKodak.fImageSize)},
      {Place::kKodakBody, 1020, kTypeShort, {3}, OBSERVE(fKodak.fPreset)},
      {Place::kKodakBody, 2118, kTypeShort, {5500}, OBSERVE(fKodak.fColorTemperature)},
      {Place::kKodakBody, 2307, kTypeRational, {160}, OBSERVE(fKodak.fExposureIndex)},

      {Place::kNikon, 0x000C, kTypeRational, {2.25, 1.5, 1, 1}, OBSERVE(fNikon.fLevelsNeutral)},
      {Place::kNikon, 0x0022, kTypeShort, {3}, OBSERVE(fNikon.fActiveDLighting)},
      {Place::kNikon, 0x003D, kTypeShort, {600, 601, 602, 603}, OBSERVE(fNikon.fBlackLevels)},
      {Place::kNikon, 0x0045, kTypeShort, {4, 6, 4000, 3000}, OBSERVE(fNikon.fResampleCrop)},
      {Place::kNikon, 0x0046, kTypeShort, {2000, 1500}, OBSERVE(fNikon.fResampleCrop)},
      {Place::kNikon, 0x0093, kTypeShort, {3}, OBSERVE(fNikon.fCompression)},

      {Place::kOlympusImageProcessing, 0x0100, kTypeShort, {500, 400}, OBSERVE(fOlympus.fAsShotLevels)},
      {Place::kOlympus, 0x0102, kTypeShort, {500, 400}, OBSERVE(fOlympus.fWhiteBalance2)},
      {Place::kOlympus, 0x010A, kTypeShort, {500, 400}, OBSERVE(fOlympus.fWhiteBalance)},
      {Place::kOlympus, 0x010C, kTypeShort, {500, 400}, OBSERVE(fOlympus.fWhiteBalance3)},
      {Place::kOlympus, 0x0122, kTypeShort, {500, 400}, OBSERVE(fOlympus.fWhiteBalance)},
      {Place::kOlympus, 0x0600, kTypeShort, {64, 65, 66, 67}, OBSERVE(fOlympus.fBlackLevels)},
      {Place::kOlympus, 0x0611, kTypeShort, {12, 12}, OBSERVE(fOlympus.fValidBits)},
      {Place::kOlympus, 0x0612, kTypeShort, {8}, OBSERVE(fOlympus.fCropLeft)},
      {Place::kOlympus, 0x0613, kTypeShort, {6}, OBSERVE(fOlympus.fCropTop)},
      {Place::kOlympus, 0x0614, kTypeLong, {4608}, OBSERVE(fOlympus.fCropWidth)},
      {Place::kOlympus, 0x0615, kTypeLong, {3456}, OBSERVE(fOlympus.fCropHeight)},
      {Place::kOlympus, 0x0805, kTypeSShort, {3650, 400}, OBSERVE(fOlympus.fLevels)},
      {Place::kOlympus, 0x1113, kTypeShort, {0, 0, 4607, 3455}, OBSERVE(fOlympus.fImageArea)},

      {Place::kPanasonic, 0x0002, kTypeShort, {4000}, OBSERVE(fPanasonic.fSensorWidth)},
      {Place::kPanasonic, 0x0003, kTypeShort, {3000}, OBSERVE(fPanasonic.fSensorHeight)},
      {Place::kPanasonic, 0x0004, kTypeShort, {8}, OBSERVE(fPanasonic.fSensorBorder)},
      {Place::kPanasonic, 0x0005, kTypeShort, {10}, OBSERVE(fPanasonic.fSensorBorder)},
      {Place::kPanasonic, 0x0006, kTypeShort, {2990}, OBSERVE(fPanasonic.fSensorBorder)},
      {Place::kPanasonic, 0x0007, kTypeShort, {3990}, OBSERVE(fPanasonic.fSensorBorder)},
      {Place::kPanasonic, 0x0009, kTypeShort, {2}, OBSERVE(fPanasonic.fCFAPattern)},
      {Place::kPanasonic, 0x000A, kTypeShort, {12}, OBSERVE(fPanasonic.fBitsPerSample)},
      {Place::kPanasonic, 0x0018, kTypeShort, {1}, OBSERVE(fPanasonic.fValues18)},
      {Place::kPanasonic, 0x0019, kTypeShort, {2}, OBSERVE(fPanasonic.fValues18)},
      {Place::kPanasonic, 0x001A, kTypeShort, {3}, OBSERVE(fPanasonic.fValues18)},
      {Place::kPanasonic, 0x001C, kTypeShort, {15}, OBSERVE(fPanasonic.fBlackLevels)},
      {Place::kPanasonic, 0x001D, kTypeShort, {16}, OBSERVE(fPanasonic.fBlackLevels)},
      {Place::kPanasonic, 0x001E, kTypeShort, {17}, OBSERVE(fPanasonic.fBlackLevels)},
      {Place::kPanasonic, 0x0024, kTypeShort, {500}, OBSERVE(fPanasonic.fWhiteBalance)},
      {Place::kPanasonic, 0x0025, kTypeShort, {256}, OBSERVE(fPanasonic.fWhiteBalance)},
      {Place::kPanasonic, 0x0026, kTypeShort, {400}, OBSERVE(fPanasonic.fWhiteBalance)},
      {Place::kPanasonic, 0x002D, kTypeShort, {4}, OBSERVE(fPanasonic.fRawFormat)},
      {Place::kPanasonic, 0x002F, kTypeShort, {2}, OBSERVE(fPanasonic.fCrop)},
      {Place::kPanasonic, 0x0030, kTypeShort, {4}, OBSERVE(fPanasonic.fCrop)},
      {Place::kPanasonic, 0x0031, kTypeShort, {2998}, OBSERVE(fPanasonic.fCrop)},
      {Place::kPanasonic, 0x0032, kTypeShort, {3996}, OBSERVE(fPanasonic.fCrop)},
      {Place::kPanasonic, 0x0118, kTypeLong, {2048}, OBSERVE(fPanasonic.fRawDataOffset)},

      {Place::kPentax, 0x0003, kTypeLong, {4000}, OBSERVE(fMakerNotePreview.fCount)},
      {Place::kPentax, 0x0004, kTypeLong, {1000}, OBSERVE(fMakerNotePreview.fOffset)},
      {Place::kPentax, 0x0069, kTypeByte, {1, 2, 0, 0}, OBSERVE(fPentax.fDynamicRange)},
      {Place::kPentax, 0x007E, kTypeLong, {15000}, OBSERVE(fPentax.fWhiteLevel)},
      {Place::kPentax, 0x0200, kTypeShort, {64, 65, 66, 67}, OBSERVE(fPentax.fBlackLevels)},
      {Place::kPentax, 0x0201, kTypeShort, {16000, 8000, 8000, 12000}, OBSERVE(fAsShotNeutral)},
      {Place::kPentax, 0x023E, kTypeShort, {16, 16, 6016, 4000}, OBSERVE(fPentax.fCropArea)},
      {Place::kPentax, 0x0243, kTypeByte, {1, 0, 0, 0}, OBSERVE(fPentax.fPixelShift)},

      // Samsung reads its entries by the places of their fields.
      {Place::kSamsung, 0xA010, kTypeLong, Count(8), OBSERVE(fSamsung.fSensorCrop)},
      {Place::kSamsung, 0xA012, kTypeShort, {1}, OBSERVE(fSamsung.fRangeExpansion)},
      {Place::kSamsung, 0xA021, kTypeLong, {900, 512, 512, 700}, OBSERVE(fAsShotNeutral)},
      {Place::kSamsung, 0xA024, kTypeLong, {900, 512, 512, 700}, OBSERVE(fSamsung.fCalibration)},
      {Place::kSamsung, 0xA028, kTypeLong, {64, 65, 66, 67}, OBSERVE(fSamsung.fBlackLevels)},
      {Place::kSamsung, 0xA050, kTypeSLong, Count(8), OBSERVE(fSamsung.fDistortion)},
      {Place::kSamsung, 0xA051, kTypeShort, {2, 10, 20, 11, 21, 12, 22}, OBSERVE(fSamsung.fAberration.fRed)},

      {Place::kSony, 0x2009, kTypeShort, {16}, OBSERVE(fSony.fNoiseReduction)},
      {Place::kSony, 0xB001, kTypeShort, {358}, OBSERVE(fSony.fModelId)},
      {Place::kSonyRaw, 0x7000, kTypeShort, {2}, OBSERVE(fSony.fRawFileType)},
      {Place::kSonyRaw, 0x7010, kTypeShort, {8000, 10000, 12000, 14000}, OBSERVE(fSony.fToneCurve)},
      {Place::kSonyRaw, 0x7011, kTypeShort, {4000, 5000, 6000, 7000}, OBSERVE(fSony.fToneCurve)},
      {Place::kSonyRaw, 0x7200, kTypeLong, {5000}, OBSERVE(fSony.fEncipheredOffset)},
      {Place::kSonyRaw, 0x7201, kTypeLong, {4000}, OBSERVE(fSony.fEncipheredLength)},
      {Place::kSonyRaw, 0x7221, kTypeLong, {0x12345678}, OBSERVE(fSony.fEncipheredKey)},
      {Place::kSonyRaw, 0x7300, kTypeShort, {512, 513, 514, 515}, OBSERVE(fSony.fRealBlackLevels)},
      {Place::kSonyRaw, 0x7303, kTypeSShort, {256, 700, 500, 257}, OBSERVE(fSony.fWhiteBalance)},
      {Place::kSonyRaw, 0x7310, kTypeShort, {512, 513, 514, 515}, OBSERVE(fSony.fBlackLevels)},
      {Place::kSonyRaw, 0x7313, kTypeSShort, {700, 256, 257, 500}, OBSERVE(fSony.fWhiteBalance)},
      {Place::kSonyRaw, 0x7480, kTypeSShort, {700, 256, 500}, OBSERVE(fSony.fCalibration)},
      {Place::kSonyRaw, 0x74C3, kTypeShort, {8, 6, 6008, 4006}, OBSERVE(fSony.fSensorCrop)},
      {Place::kSonyRaw, 0x74C7, kTypeLong, {8, 6}, OBSERVE(fSony.fUserCropPosition)},
      {Place::kSonyRaw, 0x74C8, kTypeLong, {6000, 4000}, OBSERVE(fSony.fUserCropSize)},
      {Place::kSonyRaw, 0x7820, kTypeSShort, {700, 256, 500}, OBSERVE(fSony.fCalibration)},
      {Place::kSonyRaw, 0x7980, kTypeSShort, Count(22, 4), OBSERVE(fSony.fAberration)},
      {Place::kSonyRaw, 0x7982, kTypeSShort, {3, 5, 7, 9}, OBSERVE(fSony.fDistortion)},
  };
  return rows;
}

// Reads three files for each row and byte order: one without the entry, one with it in the
// camera's type and one with it as bytes. The rows state no expected result; the typed reading is
// the measure for the untyped one, and the file without the entry shows that the typed one was
// read at all.
TEST(MakerNoteFormats, EveryEntryStoredAsBytesReadsAsInTheCamerasType) {
  for (const Row& row : Rows()) {
    for (const bool bigEndian : {false, true}) {
      // Panasonic's raw files are little-endian alone.
      if (bigEndian && row.fPlace == Place::kPanasonic) continue;
      // The assertions print only lists of numbers, so the trace adds the place, the entry and the
      // byte order to a failure.
      SCOPED_TRACE(testing::Message() << kPlaceNames[size_t(row.fPlace)] << " entry 0x" << std::hex << row.fCode
                                      << (bigEndian ? ", big-endian" : ", little-endian"));
      // Host, info and stream are made anew for each file, so nothing read from one file can reach
      // the next.
      const auto observe = [&](const SetEntry& set) {
        const std::vector<uint8_t> file = FileWith(row.fPlace, set, bigEndian);
        zv_host host;
        zv_info info;
        // The stream is given a pointer and a size, so the bytes are kept in a named local while
        // it is read.
        dng_stream stream(file.data(), file.size());
        info.Parse(host, stream);
        // Comes after Parse and before the observation, so the rows see the shared data in its
        // finished state.
        info.PostParse(host);
        return row.fObserve(info.Shared());
      };
      // The base for comparison: the same make, headers and directories, with the entry left out.
      const Observed absent = observe([](TiffDirectory&) {});
      const Observed typed = observe([&](TiffDirectory& d) { d.Set(row.fCode, row.fType, row.fValues); });
      // The camera's type is still passed, because it sets how the bytes are laid out: {400} as
      // kTypeShort is the two bytes 01 90 in a big-endian file.
      const Observed untyped = observe([&](TiffDirectory& d) { d.SetUntyped(row.fCode, row.fType, row.fValues); });
      // Without this check, a reader that ignored the entry in both forms would pass, since both
      // readings would equal the defaults.
      EXPECT_NE(typed, absent);
      EXPECT_EQ(untyped, typed);
    }
  }
}

}  // namespace
