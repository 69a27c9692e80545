// A maker note of each make whose notes the readers use, as a camera of that make writes it into its EXIF data. The
// first byte chooses the make (its low seven bits) and the byte order (its top bit); the rest is the note.

#include <array>
#include <string_view>
#include <vector>

#include "foundation/host/engine_host.h"
#include "foundation/streams/stream.h"
#include "raw/file_info.h"

namespace {

constexpr std::array<std::string_view, 10> kMakes = {"Canon",
                                                     "NIKON CORPORATION",
                                                     "SEIKO EPSON CORP.",
                                                     "Hasselblad",
                                                     "OLYMPUS CORPORATION",
                                                     "PENTAX Corporation",
                                                     "EASTMAN KODAK COMPANY",
                                                     "FUJIFILM",
                                                     "SONY",
                                                     "SAMSUNG"};

class TIFFBuilder {
 public:
  explicit TIFFBuilder(bool bigEndian) : fBigEndian(bigEndian) {}

  void Put16(uint32_t value) { PutBytes(value, 2); }
  void Put32(uint32_t value) { PutBytes(value, 4); }
  void Entry(uint16_t tag, uint16_t type, uint32_t count, uint32_t value) {
    Put16(tag);
    Put16(type);
    Put32(count);
    Put32(value);
  }
  std::vector<uint8_t> fBytes;

 private:
  void PutBytes(uint32_t value, int count) {
    for (int i = 0; i < count; ++i) {
      const int shift = fBigEndian ? 8 * (count - 1 - i) : 8 * i;
      fBytes.push_back(static_cast<uint8_t>(value >> shift));
    }
  }
  bool fBigEndian;
};

/// Header, the first directory (make, EXIF), the EXIF directory (maker note), the make's text, the note.
std::vector<uint8_t> FileWithNote(std::string_view make, bool bigEndian, const uint8_t* note, size_t size) {
  constexpr uint32_t kFirstIFD = 8;
  constexpr uint32_t kExifIFD = kFirstIFD + 2 + 2 * 12 + 4;
  constexpr uint32_t kMakeText = kExifIFD + 2 + 12 + 4;
  const uint32_t makeLength = static_cast<uint32_t>(make.size() + 1);
  const uint32_t noteOffset = kMakeText + makeLength;

  TIFFBuilder file(bigEndian);
  file.fBytes = {static_cast<uint8_t>(bigEndian ? 'M' : 'I'), static_cast<uint8_t>(bigEndian ? 'M' : 'I')};
  file.Put16(42);
  file.Put32(kFirstIFD);
  file.Put16(2);
  file.Entry(271, 2, makeLength, kMakeText);
  file.Entry(34665, 4, 1, kExifIFD);
  file.Put32(0);
  file.Put16(1);
  file.Entry(37500, 7, static_cast<uint32_t>(size), noteOffset);
  file.Put32(0);
  file.fBytes.insert(file.fBytes.end(), make.begin(), make.end());
  file.fBytes.push_back(0);
  file.fBytes.insert(file.fBytes.end(), note, note + size);
  return file.fBytes;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  const std::vector<uint8_t> file =
      FileWithNote(kMakes[(data[0] & 0x7F) % kMakes.size()], (data[0] & 0x80) != 0, data + 1, size - 1);
  try {
    zv_host host;
    dng_stream stream(file.data(), file.size());
    zv_info info;
    info.Parse(host, stream);
    info.PostParse(host);
  } catch (const dng_exception&) {
  }
  return 0;
}
