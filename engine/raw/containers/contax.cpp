// The Contax N Digital writes a header of fixed fields before its raw data, its texts with their bytes reversed and
// its numbers big-endian.

#include <algorithm>
#include <string>

#include "foundation/core/errors.h"
#include "foundation/host/host.h"
#include "foundation/streams/stream.h"
#include "metadata/records/exif.h"
#include "raw/containers/containers.h"
#include "raw/file_info.h"
#include "raw/vendor_reader.h"

namespace {

struct TextField {
  uint64_t fOffset;
  uint32_t fLength;
};

constexpr TextField kModel = {0x0C, 12};
constexpr TextField kMake = {0x19, 7};
constexpr TextField kDateTime = {0x21, 20};
/// "KYOCERA", as the header holds it.
constexpr std::string_view kReversedMake = "ARECOYK";

std::string ReadText(dng_stream& header, const TextField& field) {
  header.SetReadPosition(field.fOffset);
  std::string text = header.GetText(field.fLength);
  std::ranges::reverse(text);
  text.erase(0, text.find_first_not_of('\0'));
  return text.substr(0, text.find('\0'));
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
}
