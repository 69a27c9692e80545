// The private data of Leaf's backs, in the first directory's entry 34310: a run of packets, each the mark "PKTS", a
// version, a name of 40 bytes padded with zeros, the size of its value and the value, most of them numbers as text.

#include <algorithm>
#include <array>
#include <charconv>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "negative/tiff/engine_shared.h"
#include "raw/maker_notes/note_values.h"

namespace {

constexpr uint32_t kTagLeafData = 34310;
constexpr uint32_t kNameSize = 40;
constexpr uint32_t kPacketHeaderSize = 4 + 4 + kNameSize + 4;
/// Longer values than any that is read as text are binary, such as the preview.
constexpr uint32_t kMostTextSize = 256;

/// The numbers of a text value, as far as they are numbers.
std::vector<int64_t> Numbers(std::string_view text) {
  std::vector<int64_t> numbers;
  const char* at = text.data();
  const char* end = at + text.size();
  while (at < end) {
    while (at < end && (*at == ' ' || *at == '\t' || *at == '\n' || *at == '\r' || *at == '\0')) ++at;
    if (at == end) break;
    int64_t value = 0;
    const auto [next, error] = std::from_chars(at, end, value);
    if (error != std::errc() || next == at) break;
    numbers.push_back(value);
    at = next;
  }
  return numbers;
}

uint32_t Degrees(int64_t value) { return static_cast<uint32_t>(((value % 360) + 360) % 360); }

/// `value` holds the packet's value alone, which begins at `position` in the entry; `preview` receives the position
/// of the preview within the entry.
void TakePacket(zv_leaf_values& leaf, std::string_view name, dng_stream& value, uint64_t position, zv_block& preview) {
  const uint64_t size = value.Length();
  if (name == "JPEG_preview_data") {
    preview = {position, size};
    return;
  }
  if (size > kMostTextSize) return;
  const std::string text = value.GetText(size);
  const std::vector<int64_t> numbers = Numbers(text);
  if (numbers.empty()) return;
  const auto unsigned32 = [](int64_t value) { return static_cast<uint32_t>(std::clamp<int64_t>(value, 0, INT32_MAX)); };
  if (name == "CaptProf_back_type") {
    leaf.fBackType = unsigned32(numbers[0]);
  } else if (name == "CameraObj_ISO_speed") {
    leaf.fISOIndex = unsigned32(numbers[0]);
  } else if (name == "CaptProf_raw_data_rotation") {
    leaf.fCaptureRotation = Degrees(numbers[0]);
  } else if (name == "ImgProf_rotation_angle") {
    leaf.fSensorRotation = Degrees(numbers[0]);
  } else if (name == "CaptProf_mosaic_pattern" && numbers.size() >= 4) {
    for (size_t i = 0; i < 4; ++i) leaf.fCFAColors[i] = static_cast<uint8_t>(std::clamp<int64_t>(numbers[i], 0, 255));
  } else if (name == "SelObj_rect" && numbers.size() >= 4) {
    // Top, left, bottom, right.
    const auto edge = [](int64_t value) { return static_cast<int32_t>(std::clamp<int64_t>(value, 0, INT32_MAX)); };
    leaf.fCrop = {edge(numbers[0]), edge(numbers[1]), edge(numbers[2]), edge(numbers[3])};
  } else if (name == "CaptProf_CCD_rect" && numbers.size() >= 4) {
    leaf.fSensorHeight = unsigned32(numbers[2] - numbers[0]);
    leaf.fSensorWidth = unsigned32(numbers[3] - numbers[1]);
  }
}

}  // namespace

bool ParseLeafDataTag(zv_shared& shared, zv_note_values& values) {
  if (values.Tag().fCode != kTagLeafData) return false;
  dng_stream& stream = values.Stream();
  const TempBigEndian order(stream);
  const uint64_t length = values.ByteCount();
  bool any = false;
  zv_block preview;
  for (uint64_t offset = 0; offset + kPacketHeaderSize <= length;) {
    dng_sub_stream header = stream.SubStream(offset, kPacketHeaderSize);
    if (header.GetText(4) != "PKTS") break;
    header.Skip(4);
    std::string name = header.GetText(kNameSize);
    name.resize(std::min(name.size(), name.find('\0')));
    const uint32_t size = header.Get_uint32();
    const uint64_t start = offset + kPacketHeaderSize;
    if (size > length - start) break;
    dng_sub_stream value = stream.SubStream(start, size);
    TakePacket(shared.fLeaf, name, value, start, preview);
    any = true;
    offset = start + size;
  }
  if (preview.IsPresent()) shared.fMakerNotePreview = {values.Tag().fOffset + preview.fOffset, preview.fCount};
  shared.fLeaf.fPresent = shared.fLeaf.fPresent || any;
  return any;
}
