// The Contax N Digital writes a header of fixed fields before its raw data, its texts with their bytes reversed and
// its numbers big-endian.

#include <algorithm>
#include <string>

#include "foundation/core/errors.h"
#include "foundation/host/host.h"
#include "foundation/streams/stream.h"
#include "metadata/records/exif.h"
#include "raw/camera_data/camera_models.h"
#include "raw/containers/containers.h"
#include "raw/file_info.h"
#include "raw/maker_notes/as_shot_white.h"
#include "raw/vendor_reader.h"

namespace {

struct TextField {
  uint64_t fOffset;
  uint32_t fLength;
};

constexpr TextField kModel = {0x0C, 12};
constexpr TextField kMake = {0x19, 7};
constexpr TextField kDateTime = {0x21, 20};
/// The white balance of the shot: the levels of red, two greens and blue, 32 bits each.
constexpr uint64_t kLevelsOffset = 0x3C;
constexpr uint32_t kLevelCount = 4;
/// "KYOCERA", as the header holds it.
constexpr std::string_view kReversedMake = "ARECOYK";

std::string ReadText(dng_stream& header, const TextField& field) {
  std::string text = header.SubStream(field.fOffset, field.fLength).GetText(field.fLength);
  std::ranges::reverse(text);
  text.erase(0, text.find_first_not_of('\0'));
  return text.substr(0, text.find('\0'));
}

/// The neutral that the levels make of white; empty where one is 0.
dng_vector NeutralOfLevels(dng_stream& stream) {
  dng_sub_stream levels = stream.SubStream(kLevelsOffset, kLevelCount * sizeof(uint32_t));
  levels.SetBigEndian(true);
  const double red = levels.Get_uint32();
  const double green = (double(levels.Get_uint32()) + levels.Get_uint32()) / 2;
  const double blue = levels.Get_uint32();
  return NeutralOfMultipliers(red, green, blue);
}

}  // namespace

bool IsContaxHeader(std::string_view head) {
  return head.size() >= kMake.fOffset + kReversedMake.size() && head.substr(kMake.fOffset).starts_with(kReversedMake);
}

void ParseContax(dng_host& host, dng_stream& stream, zv_info& info) {
  dng_sub_stream header = stream.SubStream(0, kDateTime.fOffset + kDateTime.fLength);
  info.fMagic = kMagicContax;
  info.fBigEndian = true;
  info.fExif = host.Make_dng_exif();
  info.fShared = host.Make_dng_shared();
  info.fExif->fMake.Set(ReadText(header, kMake));
  info.fExif->fModel.Set(ReadText(header, kModel));
  info.fExif->fDateTimeOriginal.fDateTime.ParseExifText(ReadText(header, kDateTime));
  info.fExif->fDateTimeOriginal.fDateOnly = !info.fExif->fDateTimeOriginal.IsValid();
  AssignCameraCode(*info.fExif, *info.fShared);
  info.fShared->fAsShotNeutral = NeutralOfLevels(stream);
}
