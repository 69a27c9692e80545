// Canon's CIFF files. A heap is a run of records and a table of them at its end: the last four bytes give the table's
// offset in the heap, the table a count and ten bytes for each record (type, size, offset in the heap). Records whose
// type says so hold their eight bytes of data in themselves; others are heaps of their own.

#include <cmath>
#include <string>

#include "foundation/core/errors.h"
#include "foundation/host/host.h"
#include "foundation/streams/stream.h"
#include "metadata/records/date_time.h"
#include "metadata/records/exif.h"
#include "metadata/records/tag_parsing.h"
#include "raw/camera_data/camera_models.h"
#include "raw/containers/containers.h"
#include "raw/file_info.h"
#include "raw/vendor_reader.h"

namespace {

constexpr uint64_t kSignatureOffset = 6;
constexpr uint32_t kRecordSize = 10;
constexpr uint32_t kMaxDepth = 8;
/// Far more than any camera writes; a bound on files whose heaps lead to one another.
constexpr uint32_t kMaxRecords = 4096;

constexpr uint16_t kStorageMask = 0xC000;
constexpr uint16_t kStoredInRecord = 0x4000;
constexpr uint16_t kKindMask = 0x3800;
constexpr uint16_t kKindHeap = 0x2800;
constexpr uint16_t kKindHeap2 = 0x3000;
constexpr uint16_t kTagMask = 0x3FFF;

enum CIFFTag : uint16_t {
  kTagMakeModel = 0x080A,
  kTagShotInfo = 0x102A,
  kTagSensorInfo = 0x1031,
  kTagColorInfo = 0x102C,
  kTagColorBalance = 0x10A9,
  kTagColorTemperature = 0x10AE,
  kTagTimeStamp = 0x180E,
  kTagImageInfo = 0x1810,
  kTagDecoderTable = 0x1835,
  kTagRawData = 0x2005,
  kTagJpegFromRaw = 0x2007,
};

// Indexes of the 16-bit values of the shot and sensor records.
constexpr uint32_t kShotAutoISO = 1;
constexpr uint32_t kShotBaseISO = 2;
constexpr uint32_t kShotWhiteBalance = 7;
constexpr uint32_t kSensorWidth = 1;
constexpr uint32_t kSensorHeight = 2;

/// More than any body's records of colour levels hold, in bytes.
constexpr uint32_t kMaxColorRecord = 1024;

struct Record {
  uint16_t fTag;
  uint64_t fOffset;  ///< In the file.
};

class CIFFParser {
 public:
  CIFFParser(zv_info& info, dng_exif& exif) : fInfo(info), fExif(exif) {}

  /// `heap` holds the heap alone, which begins at `begin` in the file.
  void ParseHeap(dng_stream& heap, uint64_t begin, uint32_t depth) {
    const uint64_t size = heap.Length();
    RequireFormat(depth <= kMaxDepth && size >= 6, "Bad CIFF heap");
    const uint64_t table = heap.SubStream(size - 4, 4).Get_uint32();
    RequireFormat(table <= size - 6, "Bad CIFF heap");
    dng_sub_stream records = heap.SubStream(table, size - 4 - table);
    const uint32_t count = records.Get_uint16();
    RequireFormat(uint64_t{count} * kRecordSize <= records.BytesLeft(), "Bad CIFF heap");
    fRecords += count;
    RequireFormat(fRecords <= kMaxRecords, "Too many CIFF records");

    for (uint32_t i = 0; i < count; ++i) {
      const uint64_t at = begin + table + records.Position();
      dng_sub_stream entry = records.TakeSubStream(kRecordSize);
      const uint16_t type = entry.Get_uint16();
      const auto tag = static_cast<uint16_t>(type & kTagMask);
      if ((type & kStorageMask) == kStoredInRecord) {
        dng_sub_stream data = entry.TakeSubStream(8);
        Take(data, {tag, at + 2});
        continue;
      }
      const uint32_t length = entry.Get_uint32();
      const uint32_t offset = entry.Get_uint32();
      // A record outside its heap is skipped, as one that a damaged file may have.
      if (offset > size || length > size - offset) continue;
      dng_sub_stream data = heap.SubStream(offset, length);
      const uint16_t kind = type & kKindMask;
      if (kind == kKindHeap || kind == kKindHeap2) {
        ParseHeap(data, begin + offset, depth + 1);
      } else {
        Take(data, {tag, begin + offset});
      }
    }
  }

 private:
  /// The 16-bit value at `index` of a record, or 0 where the record ends before it.
  static uint16_t Value16(dng_stream& values, uint32_t index) {
    if (uint64_t{index} * 2 + 2 > values.Length()) return 0;
    return values.SubStream(uint64_t{index} * 2, 2).Get_uint16();
  }

  /// Every 16-bit value of a record of colour levels; none for one larger than any body writes.
  static std::vector<uint16_t> Values16(dng_stream& values) {
    if (values.Length() > kMaxColorRecord) return {};
    std::vector<uint16_t> found(values.Length() / 2);
    for (uint16_t& value : found) value = values.Get_uint16();
    return found;
  }

  /// `values` holds the record's data alone.
  void Take(dng_stream& values, const Record& record) {
    const uint64_t size = values.Length();
    zv_ciff_values& ciff = fInfo.fCIFF;
    switch (record.fTag) {
      case kTagMakeModel: {
        fExif.fMake.Set(values.GetCString(static_cast<uint32_t>(size)));
        if (values.BytesLeft() > 0) fExif.fModel.Set(values.GetCString(static_cast<uint32_t>(values.BytesLeft())));
        break;
      }
      case kTagImageInfo:
        if (size < 16) break;
        ciff.fImageWidth = values.Get_uint32();
        ciff.fImageHeight = values.Get_uint32();
        values.Get_real32();
        ciff.fOrientation = OrientationOf(static_cast<int32_t>(values.Get_uint32())).Code();
        break;
      case kTagSensorInfo:
        ciff.fRawWidth = Value16(values, kSensorWidth);
        ciff.fRawHeight = Value16(values, kSensorHeight);
        break;
      case kTagShotInfo:
        SetISO(Value16(values, kShotBaseISO), Value16(values, kShotAutoISO));
        ciff.fWhiteBalanceMode = Value16(values, kShotWhiteBalance);
        break;
      case kTagColorTemperature: ciff.fColorTemperature = Value16(values, 0); break;
      case kTagColorBalance: ciff.fColorBalance = Values16(values); break;
      case kTagColorInfo: ciff.fColorInfo = Values16(values); break;
      case kTagDecoderTable:
        if (size < 4) break;
        ciff.fDecoderTable = values.Get_uint32();
        break;
      case kTagTimeStamp:
        if (size < 4) break;
        fExif.fDateTimeOriginal.fDateTime = UnixTimeToDateTime(values.Get_uint32());
        fExif.fDateTimeOriginal.fDateOnly = false;
        break;
      case kTagRawData: ciff.fRawData = {record.fOffset, size}; break;
      case kTagJpegFromRaw: ciff.fPreview = {record.fOffset, size}; break;
      default: break;
    }
  }

  /// The record gives the ISO speed in 32nds of a stop, 160 being ISO 100, and a factor in the same steps.
  void SetISO(uint16_t base, uint16_t automatic) {
    if (base == 0) return;
    const double iso =
        100.0 / 32 * std::exp2(static_cast<int16_t>(base) / 32.0) * std::exp2(static_cast<int16_t>(automatic) / 32.0);
    if (iso >= 1 && iso < 1e6) fExif.SetISOSpeedRating(static_cast<uint32_t>(std::lround(iso)));
  }

  static dng_orientation OrientationOf(int32_t degrees) {
    switch ((degrees % 360 + 360) % 360) {
      case 90: return dng_orientation::kRotate90CW;
      case 180: return dng_orientation::kRotate180;
      case 270: return dng_orientation::kRotate90CCW;
      default: return dng_orientation::kNormal;
    }
  }

  zv_info& fInfo;
  dng_exif& fExif;
  uint32_t fRecords = 0;
};

}  // namespace

void ParseCIFF(dng_host& host, dng_stream& stream, zv_info& info) {
  dng_sub_stream header = stream.SubStream(0, kSignatureOffset);
  const auto bigEndian = ReadBigEndianMark(header);
  RequireFormat(bigEndian.has_value(), "Not a CIFF file");
  header.SetBigEndian(*bigEndian);
  stream.SetBigEndian(*bigEndian);
  const uint64_t headerLength = header.Get_uint32();
  RequireFormat(headerLength > kSignatureOffset && headerLength < stream.Length(), "Not a CIFF file");

  info.fMagic = kMagicCanonCIFF;
  info.fBigEndian = *bigEndian;
  info.fExif = host.Make_dng_exif();
  info.fShared = host.Make_dng_shared();
  CIFFParser parser(info, *info.fExif);
  dng_sub_stream heap = stream.SubStream(headerLength, stream.Length() - headerLength);
  parser.ParseHeap(heap, headerLength, 0);
  AssignCameraCode(*info.fExif, *info.fShared);
}
