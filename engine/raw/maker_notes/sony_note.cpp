// The entries that Sony writes in its maker note, in the directories of its raw files, and in the private directory
// that IFD 0 points to, whose values lie in a second, enciphered directory.

#include <algorithm>
#include <optional>

#include "metadata/records/tag_reader.h"
#include "negative/tiff/engine_shared.h"
#include "raw/maker_notes/note_values.h"

namespace {

enum SonyNoteTag : uint32_t {
  kTagSonyRawOffset = 0x0004,
  kTagSonyCameraSettings = 0x0114,
  kTagSonyNoiseReduction = 0x2009,
  kTagSonyFileFormat = 0xB000,
  kTagSonyModelId = 0xB001,
};

enum SonyPrivateTag : uint32_t {
  kTagSonyRawFileType = 0x7000,
  kTagSonyToneCurve = 0x7010,
  kTagSonyToneCurve2 = 0x7011,
  kTagSonyEncipheredOffset = 0x7200,
  kTagSonyEncipheredLength = 0x7201,
  kTagSonyEncipheredKey = 0x7221,
  kTagSonyBlackLevels = 0x7300,
  kTagSonyWhiteBalanceGRBG = 0x7303,
  kTagSonyBlackLevels2 = 0x7310,
  kTagSonyWhiteBalanceRGGB = 0x7313,
  kTagSonyExposureWord = 0x7316,
  kTagSonyCalibration = 0x7480,
  kTagSonySensorCrop = 0x74C3,
  kTagSonyUserCropPosition = 0x74C7,
  kTagSonyUserCropSize = 0x74C8,
  kTagSonyCalibration2 = 0x7820,
  kTagSonyAberration = 0x7980,
  kTagSonyLensProfile = 0x7981,
  kTagSonyDistortion = 0x7982,
};

constexpr NoteFormat kSonyNoteFormats[] = {{kTagSonyNoiseReduction, kTypeShort}, {kTagSonyModelId, kTypeShort}};

/// The private entries that the cameras write as numbers, where it is known; the key is read as the bytes it is.
constexpr NoteFormat kSonyPrivateFormats[] = {
    {kTagSonyRawFileType, kTypeShort},       {kTagSonyToneCurve, kTypeShort},
    {kTagSonyToneCurve2, kTypeShort},        {kTagSonyEncipheredOffset, kTypeLong},
    {kTagSonyEncipheredLength, kTypeLong},   {kTagSonyBlackLevels, kTypeShort},
    {kTagSonyWhiteBalanceGRBG, kTypeSShort}, {kTagSonyBlackLevels2, kTypeShort},
    {kTagSonyWhiteBalanceRGGB, kTypeSShort}, {kTagSonyCalibration, kTypeSShort},
    {kTagSonySensorCrop, kTypeShort},        {kTagSonyUserCropPosition, kTypeLong},
    {kTagSonyUserCropSize, kTypeLong},       {kTagSonyCalibration2, kTypeSShort},
    {kTagSonyAberration, kTypeSShort},       {kTagSonyDistortion, kTypeSShort},
};

constexpr uint32_t kCameraSettingsBytes = 280;
constexpr uint32_t kNoiseReductionByte = 89;
constexpr uint32_t kMaxLensSamples = 16;
constexpr uint32_t kMinAberrationValues = 22;

bool ReadCurve(zv_note_values& values, std::vector<uint16_t>& curve, size_t first) {
  if (values.Tag().fCount < 4) return false;
  const TagReader read(values.Stream(), values.Tag());
  curve.resize(8);
  for (size_t i = 0; i < 4; ++i) curve[first + i] = static_cast<uint16_t>(std::min(read.Next<uint32_t>(), 0xFFFFu));
  if (first == 0) {
    // Most files give the knees alone. The offsets of the curve's pieces then follow from them, each piece meeting the
    // one before it where its knee lies; the second tag, which comes later, replaces them where a file has it.
    curve[4] = static_cast<uint16_t>(curve[0] / 2);
    for (size_t i = 5; i < 8; ++i) curve[i] = static_cast<uint16_t>((curve[i - 4] + curve[i - 1]) / 2);
  }
  return true;
}

bool ReadCalibration(zv_note_values& values, std::array<double, 2>& ratios) {
  if (values.Tag().fCount != 3) return false;
  const TagReader read(values.Stream(), values.Tag());
  const double c = read.Next<int32_t>();
  const double d = read.Next<int32_t>();
  const double e = read.Next<int32_t>();
  if (c == 0 || d == 0 || e == 0) return true;
  ratios = {c / d, e / d};
  return true;
}

std::vector<int16_t> ReadSigned(zv_note_values& values) {
  const TagReader read(values.Stream(), values.Tag());
  std::vector<int16_t> list(values.Tag().fCount);
  for (int16_t& value : list) value = static_cast<int16_t>(read.Next<int32_t>());
  return list;
}

/// The count and the red and blue samples; a count out of its range keeps nothing.
bool ReadAberration(zv_note_values& values, std::vector<int16_t>& samples) {
  const uint32_t count = values.Tag().fCount;
  if (count < kMinAberrationValues || count > 1 + 2 * kMaxLensSamples + 64) return true;
  const std::vector<int16_t> list = ReadSigned(values);
  const int32_t doubled = list[0];
  if (doubled < 2 || doubled % 2 != 0 || static_cast<uint32_t>(doubled) > count - 1) return true;
  const auto n = static_cast<uint32_t>(doubled / 2);
  if (n > kMaxLensSamples) return true;
  samples.assign(list.begin() + 1, list.begin() + 1 + 2 * n);
  return true;
}

bool ReadDistortion(zv_note_values& values, std::vector<int16_t>& samples) {
  const uint32_t count = values.Tag().fCount;
  if (count < 2 || count > 1 + kMaxLensSamples + 64) return true;
  const std::vector<int16_t> list = ReadSigned(values);
  const int32_t n = list[0];
  if (n < 1 || static_cast<uint32_t>(n) > count - 1 || static_cast<uint32_t>(n) > kMaxLensSamples) return true;
  samples.assign(list.begin() + 1, list.begin() + 1 + n);
  return true;
}

bool ReadWhiteBalance(zv_note_values& values, std::array<double, 4>& levels, bool greenFirst) {
  if (values.Tag().fCount != 4) return false;
  const TagReader read(values.Stream(), values.Tag());
  std::array<double, 4> found{};
  for (double& level : found) level = read.Next<int32_t>();
  // Green, red, blue, green becomes red, green, green, blue.
  levels = greenFirst ? std::array<double, 4>{found[1], found[0], found[3], found[2]} : found;
  return true;
}

}  // namespace

bool ParseSonyNoteTag(zv_shared& shared, zv_note_values& values) {
  zv_sony_values& sony = shared.fSony;
  values.ReadAs(kSonyNoteFormats);
  const TagEntry& tag = values.Tag();
  const TagReader read(values.Stream(), tag);
  switch (tag.fCode) {
    case kTagSonyRawOffset: return read(sony.fRawOffset);
    case kTagSonyCameraSettings: {
      if (tag.ByteCount() != kCameraSettingsBytes) return false;
      sony.fNoiseReduction = values.Uint8(kNoiseReductionByte).value_or(0);
      return true;
    }
    case kTagSonyNoiseReduction: return read(sony.fNoiseReduction);
    case kTagSonyFileFormat: {
      if (tag.ByteCount() < 4) return false;
      dng_stream& bytes = values.Stream();
      uint32_t word = 0;
      for (uint32_t i = 0; i < 4; ++i) word = word << 8 | bytes.Get_uint8();
      sony.fFileFormat = word;
      return true;
    }
    case kTagSonyModelId: return read(sony.fModelId);
    default: return false;
  }
}

bool ParseSonyPrivateTag(zv_shared& shared, zv_note_values& values) {
  zv_sony_values& sony = shared.fSony;
  values.ReadAs(kSonyPrivateFormats);
  const TagEntry& tag = values.Tag();
  const TagReader read(values.Stream(), tag);
  switch (tag.fCode) {
    case kTagSonyRawFileType: return read(sony.fRawFileType);
    case kTagSonyToneCurve: return ReadCurve(values, sony.fToneCurve, 0);
    case kTagSonyToneCurve2: return ReadCurve(values, sony.fToneCurve, 4);
    case kTagSonyEncipheredOffset: return read(sony.fEncipheredOffset);
    case kTagSonyEncipheredLength: return read(sony.fEncipheredLength);
    case kTagSonyEncipheredKey: {
      // The cameras write the key as four bytes of no type: a word in the file's byte order.
      const std::optional<uint32_t> key = tag.ByteCount() == 4 ? values.Uint32(0) : std::nullopt;
      if (key) sony.fEncipheredKey = *key;
      return key.has_value();
    }
    case kTagSonyBlackLevels2:
      if (tag.fCount != 4) return false;
      for (uint16_t& level : sony.fBlackLevels) level = static_cast<uint16_t>(read.Next<uint32_t>());
      std::ranges::copy(sony.fBlackLevels, sony.fRealBlackLevels.begin());
      return true;
    case kTagSonyBlackLevels: return tag.fCount == 4 && read.UpTo(sony.fRealBlackLevels);
    case kTagSonyWhiteBalanceRGGB: return ReadWhiteBalance(values, sony.fWhiteBalance, false);
    case kTagSonyWhiteBalanceGRBG:
      // Where a file has both, the levels in the order red, green, green, blue win.
      if (sony.fWhiteBalance[0] != 0) return true;
      return ReadWhiteBalance(values, sony.fWhiteBalance, true);
    case kTagSonyExposureWord: return read(sony.fExposureWord);
    case kTagSonyCalibration:
    case kTagSonyCalibration2: return ReadCalibration(values, sony.fCalibration);
    case kTagSonySensorCrop: return tag.fCount == 4 && read.UpTo(sony.fSensorCrop);
    case kTagSonyUserCropPosition: return tag.fCount == 2 && read.UpTo(sony.fUserCropPosition);
    case kTagSonyUserCropSize: return tag.fCount == 2 && read.UpTo(sony.fUserCropSize);
    case kTagSonyAberration: return ReadAberration(values, sony.fAberration);
    case kTagSonyLensProfile: sony.fLensProfile = read.Next<uint32_t>() != 0; return true;
    case kTagSonyDistortion: return ReadDistortion(values, sony.fDistortion);
    default: return false;
  }
}
