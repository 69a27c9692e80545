// Files that no reader takes: one of a kind that the engine reads is damaged, cut short or names no camera; only a
// kind, a coding or a camera that the engine does not read is refused, and by name.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <optional>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

#include "foundation/host/engine_host.h"
#include "foundation/streams/stream.h"
#include "ingest/read_negative.h"
#include "metadata/records/tag_codes.h"
#include "metadata/records/tag_values.h"
#include "support/arw_files.h"
#include "support/byte_picture.h"
#include "support/canon_files.h"
#include "support/crx_files.h"
#include "support/files.h"
#include "support/hasselblad_files.h"
#include "support/iiq_files.h"
#include "support/jpeg_tiffs.h"
#include "support/pef_files.h"
#include "support/raf_files.h"
#include "support/rw2_files.h"
#include "support/srw_files.h"
#include "support/tiff_builder.h"

namespace test {
namespace {

using std::operator""sv;

/// A mosaic in a TIFF-built file, as the cameras that write no DNG make it.
Bytes CameraTIFF(std::string_view make, std::optional<std::string_view> model, uint16_t magic = kMagicTIFF) {
  TiffDirectory directory = MinimalDNG(8, 6).Remove(kTagDNGVersion).SetText(kTagMake, make);
  if (model) directory.SetText(kTagModel, *model);
  return TiffBuilder(false, magic).Finish(directory);
}

/// The file with its first `count` bytes zeroed, as a header overwritten.
Bytes WithHeadZeroed(Bytes bytes, size_t count) {
  std::fill_n(bytes.begin(), std::min(count, bytes.size()), uint8_t{0});
  return bytes;
}

/// Bytes of no kind, the same on every run.
Bytes RandomBytes(size_t count) {
  std::mt19937 random(65);
  Bytes bytes(count);
  for (uint8_t& byte : bytes) byte = static_cast<uint8_t>(random());
  return bytes;
}

/// A CR3 file of a small picture.
Bytes CameraCR3(const char* model) {
  const CrxLayout layout;
  const std::vector planes(layout.fPlanes, std::vector<int32_t>(layout.fWidth / 2 * layout.fHeight / 2, 0));
  return WriteCR3(EncodeCrx(layout, planes), model);
}

/// A mosaic of one level, for files that are refused before their samples are read.
Mosaic FlatMosaic(uint32_t width, uint32_t height) {
  return {.fWidth = width, .fHeight = height, .fSamples = std::vector<uint16_t>(size_t{width} * height, 0x100)};
}

/// A KDC of a compact camera: its first directory names the camera, and a private entry of its subdirectory says
/// where the mosaic begins.
Bytes CameraKDC(std::string_view make, std::string_view model) {
  // Its seventeenth value, plus the 64 bytes of the entry's header, is where the mosaic begins.
  constexpr uint32_t kTagKodakRawData = 64772;
  TiffBuilder builder;
  std::vector<double> entry(20, 0);
  entry[16] = builder.Add(Bytes(size_t{40} * 24 * 3 / 2, 0x80)) - 64.0;
  TiffDirectory raw;
  raw.Set(kTagImageWidth, kTypeLong, {8}).Set(kTagImageLength, kTypeLong, {8}).Set(kTagKodakRawData, kTypeLong, entry);
  const uint32_t rawOffset = builder.Add(raw);
  TiffDirectory first;
  first.SetText(kTagMake, make)
      .SetText(kTagModel, model)
      .Set(kTagImageWidth, kTypeShort, {1})
      .Set(kTagImageLength, kTypeShort, {1})
      .Set(kTagSubIFDs, kTypeLong, {double(rawOffset)});
  return builder.Finish(first);
}

/// An early Kodak body's TIFF raw: 8-bit samples in a subdirectory, the table of their levels in the first, and a
/// small colour picture beside them where the body's mosaic has one.
Bytes KodakTIFFRaw(std::string_view model, bool colourThumbnail) {
  constexpr uint32_t kWidth = 48;
  constexpr uint32_t kHeight = 32;
  TiffBuilder builder;
  const uint32_t data = builder.Add(Bytes(size_t{kWidth} * kHeight, 0x40));
  std::vector<double> table(256);
  for (uint32_t i = 0; i < 256; ++i) table[i] = 4 * i;
  TiffDirectory raw;
  raw.Set(kTagNewSubFileType, kTypeLong, {0})
      .Set(kTagImageWidth, kTypeLong, {kWidth})
      .Set(kTagImageLength, kTypeLong, {kHeight})
      .Set(kTagBitsPerSample, kTypeShort, {8})
      .Set(kTagCompression, kTypeShort, {1})
      .Set(kTagPhotometricInterpretation, kTypeShort, {kPhotometricBlackIsZero})
      .Set(kTagSamplesPerPixel, kTypeShort, {1})
      .Set(kTagRowsPerStrip, kTypeLong, {kHeight})
      .Set(kTagStripOffsets, kTypeLong, {double(data)})
      .Set(kTagStripByteCounts, kTypeLong, {double(kWidth * kHeight)});
  std::vector<double> subs = {double(builder.Add(raw))};
  if (colourThumbnail) {
    TiffDirectory rgb;
    rgb.Set(kTagNewSubFileType, kTypeLong, {1})
        .Set(kTagImageWidth, kTypeLong, {2})
        .Set(kTagImageLength, kTypeLong, {2})
        .Set(kTagSamplesPerPixel, kTypeShort, {3});
    subs.push_back(builder.Add(rgb));
  }
  TiffDirectory first;
  first.SetText(kTagMake, "Kodak")
      .SetText(kTagModel, model)
      .Set(kTagNewSubFileType, kTypeLong, {1})
      .Set(kTagImageWidth, kTypeShort, {1})
      .Set(kTagImageLength, kTypeShort, {1})
      .Set(kTagSubIFDs, kTypeLong, subs)
      .Set(kTagLinearizationTable, kTypeShort, table);
  return builder.Finish(first);
}

/// A RAF of a SuperCCD body, whose header says where its 16-bit samples lie.
RafPicture SuperCCDPicture(const char* model) {
  constexpr uint32_t kWidth = 4352;
  constexpr uint32_t kHeight = 1444;
  return {.fModel = model,
          .fWidth = kWidth,
          .fHeight = kHeight,
          .fSamples = std::vector<uint16_t>(size_t{kWidth} * kHeight, 0x200),
          .fFormat = 1,
          .fBits = 14};
}

/// The bytes from `offset` on, as many as `count`, set to 0.
std::vector<std::pair<size_t, uint8_t>> Zeroed(size_t offset, size_t count) {
  std::vector<std::pair<size_t, uint8_t>> changes;
  for (size_t i = 0; i < count; ++i) changes.emplace_back(offset + i, 0);
  return changes;
}

/// The bytes from `offset` on, as many as `count`, set to bytes of 0xC0 and up, which no camera writes in its name.
std::vector<std::pair<size_t, uint8_t>> Garbled(size_t offset, size_t count) {
  std::vector<std::pair<size_t, uint8_t>> changes;
  for (size_t i = 0; i < count; ++i) changes.emplace_back(offset + i, static_cast<uint8_t>(0xC0 + 7 * i % 64));
  return changes;
}

/// Both changes at once.
std::vector<std::pair<size_t, uint8_t>> Joined(std::vector<std::pair<size_t, uint8_t>> first,
                                               const std::vector<std::pair<size_t, uint8_t>>& second) {
  first.insert(first.end(), second.begin(), second.end());
  return first;
}

/// A file of the tests' own whose text `text`, as an entry holds it up to its ending zero, is changed by `change`
/// (Zeroed or Garbled), as a camera's name lost or garbled.
Bytes WithTextChanged(Bytes file, std::string_view text,
                      std::vector<std::pair<size_t, uint8_t>> (*change)(size_t, size_t)) {
  const std::string entry = std::string(text) + '\0';
  const auto found = std::ranges::search(file, entry).begin();
  if (found == file.end()) throw std::invalid_argument("The file holds no such text");
  for (const auto& [offset, value] : change(size_t(found - file.begin()), text.size())) file.at(offset) = value;
  return file;
}

/// A sample with some of its bytes set, padded with zeros to `length` where that is longer; none without the samples.
std::optional<Bytes> DamagedSample(const char* name, std::vector<std::pair<size_t, uint8_t>> changes,
                                   size_t length = 0) {
  if (!HasSamples()) return std::nullopt;
  Bytes bytes = ReadFile(Sample(std::filesystem::path("raw") / name));
  bytes.resize(std::max(bytes.size(), length), 0);
  for (const auto& [offset, value] : changes) bytes.at(offset) = value;
  return bytes;
}

/// A RAF of a body that the reader knows, cut after the JPEG that names the camera: the directory of its raw tags and
/// its raw data, which its header places after that, are lost.
Bytes CutRAF() {
  constexpr uint32_t kWidth = 2304;
  constexpr uint32_t kHeight = 1740;
  const Bytes whole = WriteRAF({.fModel = "FinePix S5100",
                                .fWidth = kWidth,
                                .fHeight = kHeight,
                                .fSamples = std::vector<uint16_t>(size_t{kWidth} * kHeight, 0x200),
                                .fDirectory = true,
                                .fBits = 14});
  // The header's offset of the directory, big-endian.
  constexpr size_t kTagsOffsetField = 0x5C;
  const uint32_t tags = uint32_t{whole[kTagsOffsetField]} << 24 | uint32_t{whole[kTagsOffsetField + 1]} << 16 |
                        uint32_t{whole[kTagsOffsetField + 2]} << 8 | whole[kTagsOffsetField + 3];
  return Bytes(whole.begin(), whole.begin() + tags);
}

/// A file that begins with a signature, followed by bytes that no reader looks into.
Bytes Signed(std::string_view signature) {
  Bytes bytes(256, 0x11);
  std::ranges::copy(signature, bytes.begin());
  return bytes;
}

/// A baseline JPEG file whose frame header is changed at `offset` from its marker's second byte on: another frame
/// marker (offset 0), precision (3) or height (4 and 5).
Bytes JPEGFrameChanged(std::vector<std::pair<size_t, uint8_t>> changes) {
  Bytes bytes = JudgeEncodeJPEG(MakeScene(32, 16));
  constexpr uint8_t kBaselineFrame[] = {0xFF, 0xC0};
  const size_t frame = std::ranges::search(bytes, kBaselineFrame).begin() - bytes.begin() + 1;
  for (const auto& [offset, value] : changes) bytes.at(frame + offset) = value;
  return bytes;
}

/// A TIFF whose one JPEG strip's frame header is changed, as JPEGFrameChanged changes it.
Bytes JPEGStripTIFF(std::vector<std::pair<size_t, uint8_t>> changes) {
  return PictureTIFF(
      {.fWidth = 32, .fHeight = 16, .fCompression = kCompressionJPEG, .fStrip = JPEGFrameChanged(std::move(changes))});
}

/// An LZW TIFF whose strips begin as the first TIFF writers' LZW does: with a clear code whose lowest bit comes first.
Bytes OldOrderLZWTIFF() {
  Bytes file = PictureTIFF({.fCompression = kCompressionLZW});
  // The builder lays the strips out right after the header.
  constexpr size_t kFirstStrip = 8;
  file[kFirstStrip] = 0x00;
  file[kFirstStrip + 1] = 0x01;
  return file;
}

struct Outcome {
  dng_error_code code = kErrorNone;
  std::string text;
  std::string camera;
};

/// As the editor reads a file: the name, where it gives one, is the host's.
Outcome Read(const Bytes& bytes, bool pixels, const char* path) {
  zv_host host;
  host.SetNeedsImage(pixels);
  host.fFilePath.Set(path);
  dng_stream stream(bytes);
  Outcome outcome;
  try {
    ReadNegative(host, stream);
  } catch (const dng_exception& error) {
    outcome.code = error.ErrorCode();
    outcome.text = error.what();
  }
  outcome.camera = host.fCameraName;
  return outcome;
}

TEST(UntakenFiles, AreDamagedUnlessTheyAreOfAKindACodingOrACameraThatIsNotRead) {
  const Bytes kodakDC50 = CameraTIFF("Eastman Kodak Company", "Kodak Digital Science DC50 Zoom Camera");
  const Bytes nikonD70 = CameraTIFF("NIKON CORPORATION", "NIKON D70");
  constexpr std::string_view kText = "A text that a file of a camera's extension holds.\n";
  const auto garbledM50 = Garbled(484, 4);     // "EOS " of the model in its CMT1 box
  const auto garbledCredo = Garbled(2790, 4);  // "Cred" of the model in its first directory
  const auto garbledP850 = Garbled(272, 4);    // "P850" of the model
  // The texts of the make and the model, up to their ending zeros, in the first directory or the CIFF record.
  const auto d1Make = std::pair{0x160, 17};
  const auto d1Model = std::pair{0x172, 9};
  const auto p850Make = std::pair{242, 21};
  const auto p850Model = std::pair{266, 30};
  const auto b700Make = std::pair{0x10A, 5};
  const auto b700Model = std::pair{0x110, 12};
  constexpr size_t kD30Make = 3587162;
  const auto both = [](auto change, std::pair<int, int> make, std::pair<int, int> model) {
    return Joined(change(make.first, make.second), change(model.first, model.second));
  };
  const Bytes hasselblad = WriteHasselblad({.fWidth = 64, .fHeight = 48, .fSamples = MosaicSamples(64, 48, 16)});
  const Bytes pentax = MakePEF({.fFrames = {FlatMosaic(64, 48)}});
  const Bytes samsung = MakeSRW(64, 32, Bytes(size_t{64} * 32 * 2, 0x11), {});
  // The end of the preview, the last of the data that its directories place.
  constexpr size_t kP850Length = 7704872 + 1204645;
  constexpr std::string_view kKodak = "EASTMAN KODAK COMPANY";
  constexpr const char* kP850 = "KODAK P850 ZOOM DIGITAL CAMERA";
  const auto header = Zeroed(0, 8);
  const auto fileType = Zeroed(0, 24);
  const auto contaxMake = Zeroed(0x19, 7);
  struct Case {
    std::string name;
    std::optional<Bytes> file;  ///< None where it is a sample's and there are no samples.
    dng_error_code code;
    const char* text;  ///< What the failure says, in part.
    const char* camera;
    const char* path = "";        ///< The file's name, where the editor knows one.
    bool onlyWithPixels = false;  ///< A coding refused only where its pixels are wanted: a read without them opens.
  };
  std::vector<Case> cases = {
      // Damaged: their header or directories say that they are of a kind that the engine reads.
      {"a TIFF whose one directory has no entry", Bytes{0x4D, 0x4D, 0, 0x2A, 0, 0, 0, 8, 0, 0, 0, 0, 0, 0},
       kErrorBadFormat, "The picture is empty", ""},
      {"a camera's mosaic that gives its make but no model", CameraTIFF("NIKON CORPORATION", std::nullopt),
       kErrorBadFormat, "The file names no camera", "NIKON CORPORATION"},
      {"an RW2 that names no camera", CameraTIFF("", std::nullopt, kMagicPanasonic), kErrorBadFormat,
       "The file names no camera", ""},
      {"a RAF whose directory and data lie past its end", CutRAF(), kErrorBadFormat, "The file is cut short",
       "Fujifilm FinePix S5100"},
      // An entry of the LX3's directory zeroed: the directory seems to end there, before its make and model.
      {"panasonic-dmc-lx3-stripped.rw2, bytes 290 and 292 zeroed",
       DamagedSample("panasonic-dmc-lx3-stripped.rw2", {{290, 0}, {292, 0}}), kErrorBadFormat,
       "The file names no camera", ""},
      // The length of the block that holds the EXIF data runs past the raw data.
      {"minolta-dimage-a2-header.mrw, byte 44 = 0x10", DamagedSample("minolta-dimage-a2-header.mrw", {{44, 0x10}}),
       kErrorBadFormat, "The file is damaged", ""},
      // Its Model entry becomes an Orientation.
      {"nikon-d70-stripped.nef, byte 94 = 0x12", DamagedSample("nikon-d70-stripped.nef", {{94, 0x12}}), kErrorBadFormat,
       "The file names no camera", "NIKON CORPORATION"},
      // Make and model name a body that the tables list, but no reader takes its raw data.
      {"a listed camera's mosaic that is not as the camera writes it", CameraTIFF("Canon", "Canon EOS 30D"),
       kErrorBadFormat, "does not hold the raw data that its camera writes", "Canon EOS 30D"},
      {"a mosaic that names a listed model but no make", CameraTIFF("", "NIKON D70"), kErrorBadFormat,
       "The file names no camera's make", "NIKON D70"},
      {"a camera's name in bytes that no camera writes",
       CameraTIFF("NIKON CORPORATION",
                  "NIKON D\xD6"
                  "\xB7"),
       kErrorBadFormat, "camera name is damaged", "NIKON CORPORATION"},
      {"a listed body's model, with its maker's name, beside a make that is no maker's",
       CameraTIFF("IKON CORPORATION", "NIKON D70"), kErrorBadFormat, "The file's make is damaged",
       "IKON CORPORATION NIKON D70"},
      {"a TIFF header whose magic became BigTIFF's", Bytes{0x4D, 0x4D, 0, 0x2B, 0, 0, 0, 8, 0, 0, 0, 0, 0, 0},
       kErrorBadFormat, "TIFF header is damaged", ""},
      {"a DNG that has lost its version",
       TiffBuilder().Finish(MinimalDNG().Remove(kTagDNGVersion).SetText(kTagUniqueCameraModel, "Acme Sensor 1")),
       kErrorBadFormat, "DNG version is lost", ""},
      // The Make entry of a CR3's first directory, and of an IIQ's, made another tag.
      {"canon-eos-m50-stripped.cr3, byte 355 = 0", DamagedSample("canon-eos-m50-stripped.cr3", {{355, 0}}),
       kErrorBadFormat, "The file names no camera", "Canon EOS M50"},
      {"leaf-credo-40-header.iiq, byte 2642 = 0", DamagedSample("leaf-credo-40-header.iiq", {{2642, 0}}),
       kErrorBadFormat, "The file names no camera", "Credo 40"},
      // The raw directory's colour mode becomes a value that names none.
      {"nikon-d1.nef, byte 58950 = 0xFF", DamagedSample("nikon-d1.nef", {{58950, 0xFF}}), kErrorBadFormat,
       "colour mode is not one that TIFF names", "Nikon D1"},
      // Of no kind that is read, whatever their names say: the content decides.
      {"an empty file", Bytes{}, kErrorBadFormat, "The file is empty", "", "empty.cr2"},
      {"zero bytes", Bytes(size_t{4} << 20, 0), kErrorBadFormat, "not a picture that can be opened", "", "zeros.nef"},
      {"a text", Bytes(kText.begin(), kText.end()), kErrorBadFormat, "not a picture that can be opened", "",
       "notes.arw"},
      {"a camera's mosaic whose header was zeroed", WithHeadZeroed(nikonD70, 8), kErrorBadFormat,
       "not a picture that can be opened", "", "header.nef"},
      {"a CR3 whose file-type box was zeroed", WithHeadZeroed(CameraCR3("Canon EOS M50"), 24), kErrorBadFormat,
       "not a picture that can be opened", "", "box.cr3"},
      {"canon-eos-30d.cr2, its first 8 bytes zeroed", DamagedSample("canon-eos-30d.cr2", header), kErrorBadFormat,
       "not a picture that can be opened", "", "canon-eos-30d.cr2"},
      {"nikon-d1.nef, its first 8 bytes zeroed", DamagedSample("nikon-d1.nef", header), kErrorBadFormat,
       "not a picture that can be opened", "", "nikon-d1.nef"},
      {"sony-ilce-7m3-cut.arw, its first 8 bytes zeroed", DamagedSample("sony-ilce-7m3-cut.arw", header),
       kErrorBadFormat, "not a picture that can be opened", "", "sony-ilce-7m3-cut.arw"},
      {"canon-eos-m50-stripped.cr3, its file-type box zeroed", DamagedSample("canon-eos-m50-stripped.cr3", fileType),
       kErrorBadFormat, "not a picture that can be opened", "", "canon-eos-m50-stripped.cr3"},
      {"contax-n-digital-header.raw, its maker's name zeroed", DamagedSample("contax-n-digital-header.raw", contaxMake),
       kErrorBadFormat, "not a picture that can be opened", "", "contax-n-digital-header.raw"},
      // A camera's name in bytes that no camera writes, or lost, in each maker's container.
      {"a CR3 whose camera's name is garbled", CameraCR3("Canon EOS \xC3\x80\xC3\x87"), kErrorBadFormat,
       "camera name is damaged", "Canon"},
      {"an IIQ whose back's name is garbled",
       MakeIIQ(FlatMosaic(64, 48), {.fMake = "Leaf", .fModel = "Credo \xC3\x80\xC3\x87"}), kErrorBadFormat,
       "camera name is damaged", "Leaf"},
      {"a KDC whose make was zeroed", CameraKDC(std::string_view("\0\0\0\0", 4), kP850), kErrorBadFormat,
       "The file names no camera's make", kP850},
      {"a KDC whose camera's name is garbled", CameraKDC(kKodak, "KODAK \xC3\x80\xC3\x87 ZOOM DIGITAL CAMERA"),
       kErrorBadFormat, "camera name is damaged", "EASTMAN KODAK COMPANY"},
      {"canon-eos-m50-stripped.cr3, its model garbled", DamagedSample("canon-eos-m50-stripped.cr3", garbledM50),
       kErrorBadFormat, "camera name is damaged", "Canon"},
      {"leaf-credo-40-header.iiq, its model garbled", DamagedSample("leaf-credo-40-header.iiq", garbledCredo),
       kErrorBadFormat, "camera name is damaged", "Leaf"},
      {"kodak-easyshare-p850-cut.kdc, padded, its make zeroed",
       DamagedSample("kodak-easyshare-p850-cut.kdc", Zeroed(242, 21), kP850Length), kErrorBadFormat,
       "The file names no camera's make", kP850},
      {"kodak-easyshare-p850-cut.kdc, padded, its model garbled",
       DamagedSample("kodak-easyshare-p850-cut.kdc", garbledP850, kP850Length), kErrorBadFormat,
       "camera name is damaged", "EASTMAN KODAK COMPANY"},
      // Whatever the container, a camera's raw file that names no camera in text, or whose make is garbled beside its
      // model, is damaged: no camera writes such a name. The generic mosaics stand for the TIFF-built raws of the
      // makers that have no fixture here (ERF, DCR, MOS, MEF).
      {"nikon-d1.nef, its make and model garbled", DamagedSample("nikon-d1.nef", both(Garbled, d1Make, d1Model)),
       kErrorBadFormat, "The file's camera name is damaged", ""},
      {"nikon-d1.nef, its make and model zeroed", DamagedSample("nikon-d1.nef", both(Zeroed, d1Make, d1Model)),
       kErrorBadFormat, "The file names no camera", ""},
      {"kodak-easyshare-p850-cut.kdc, padded, its make and model garbled",
       DamagedSample("kodak-easyshare-p850-cut.kdc", both(Garbled, p850Make, p850Model), kP850Length),
       kErrorBadFormat, "The file's camera name is damaged", ""},
      {"kodak-easyshare-p850-cut.kdc, padded, its make and model zeroed",
       DamagedSample("kodak-easyshare-p850-cut.kdc", both(Zeroed, p850Make, p850Model), kP850Length),
       kErrorBadFormat, "The file names no camera", ""},
      {"nikon-coolpix-b700-cut.nrw, its make and model garbled",
       DamagedSample("nikon-coolpix-b700-cut.nrw", both(Garbled, b700Make, b700Model)), kErrorBadFormat,
       "The file's camera name is damaged", ""},
      {"a PEF whose make and model are garbled",
       WithTextChanged(WithTextChanged(pentax, "PENTAX Corporation", Garbled), "PENTAX *ist D", Garbled),
       kErrorBadFormat, "The file's camera name is damaged", ""},
      {"an SRW whose make and model are zeroed",
       WithTextChanged(WithTextChanged(samsung, "SAMSUNG", Zeroed), "NX300", Zeroed), kErrorBadFormat,
       "The file names no camera", ""},
      {"a 3FR whose make and model are zeroed",
       WithTextChanged(WithTextChanged(hasselblad, "Hasselblad", Zeroed), "Hasselblad H3D-39", Zeroed),
       kErrorBadFormat, "The file names no camera", ""},
      {"a camera's mosaic whose make and model are garbled", CameraTIFF("\xC0\xC7\xCE\xD5", "\xC0\xC7\xCE"),
       kErrorBadFormat, "The file's camera name is damaged", ""},
      {"a camera's mosaic whose make and model are zeroed",
       CameraTIFF(std::string_view("\0\0\0\0", 4), std::string_view("\0\0\0", 3)), kErrorBadFormat,
       "The file names no camera", ""},
      {"a Kodak DC50's raw file whose make is garbled",
       CameraTIFF("\xC0\xC7\xCE\xD5\xDC", "Kodak Digital Science DC50 Zoom Camera"), kErrorBadFormat,
       "The file's make is damaged", "Kodak Digital Science DC50 Zoom Camera"},
      {"a 3FR whose make is garbled", WithTextChanged(hasselblad, "Hasselblad", Garbled), kErrorBadFormat,
       "The file's make is damaged", "Hasselblad H3D-39"},
      {"canon-eos-d30.crw, its make garbled", DamagedSample("canon-eos-d30.crw", Garbled(kD30Make, 5)),
       kErrorBadFormat, "The file's make is damaged", "Canon EOS D30"},
      {"canon-eos-d30.crw, its make and model zeroed", DamagedSample("canon-eos-d30.crw", Zeroed(kD30Make, 19)),
       kErrorBadFormat, "The file names no camera", ""},
      // The header's model too, of which the directory's is a copy.
      {"a RAF whose model holds DEL and a byte that is no UTF-8",
       WriteRAF({.fModel = "FinePix S5100\x7F\xFF", .fWidth = 64, .fHeight = 48, .fSamples = MosaicSamples(64, 48, 14)}),
       kErrorBadFormat, "The file's camera name is damaged", "FUJIFILM"},
      // Cut short: their data lie past their end.
      {"a camera's mosaic cut inside its directory",
       Bytes(nikonD70.begin(), nikonD70.end() - ptrdiff_t(nikonD70.size() / 4)), kErrorEndOfFile,
       "The file is cut short", "Nikon D70"},
      {"canon-eos-70d-cut.cr2", DamagedSample("canon-eos-70d-cut.cr2", {}), kErrorEndOfFile, "The file is cut short",
       "Canon EOS 70D"},
      {"leica-m10-cut.dng", DamagedSample("leica-m10-cut.dng", {}), kErrorEndOfFile, "The file is cut short",
       "LEICA M10"},
      {"sony-ilce-7m3-cut.arw", DamagedSample("sony-ilce-7m3-cut.arw", {}), kErrorEndOfFile, "The file is cut short",
       "Sony ILCE-7M3"},
      {"a TIFF whose strips have lost their byte counts",
       PictureTIFF({.fCompression = kCompressionLZW, .fByteCounts = 0}), kErrorBadFormat,
       "The byte counts of the picture's strips are lost", ""},
      {"a TIFF of six strips that gives two byte counts",
       PictureTIFF({.fCompression = kCompressionDeflate, .fByteCounts = 2}), kErrorBadFormat,
       "The file gives 2 byte counts for the picture's 6 strips", ""},
      {"a TIFF whose picture is located by neither strips nor tiles",
       PictureTIFF({.fRemoved = {kTagRowsPerStrip, kTagStripOffsets, kTagStripByteCounts}}), kErrorBadFormat,
       "The picture is located by neither strips nor tiles", ""},
      {"a TIFF whose picture is located by both strips and tiles", PictureTIFF({.fTileSize = true}), kErrorBadFormat,
       "The picture is located by both strips and tiles", ""},
      // Without the offset, the strip would be read from the file's first byte.
      {"a TIFF of one strip whose offset is lost",
       PictureTIFF({.fRemoved = {kTagStripOffsets}, .fStrip = Bytes(8 * 6 * 3, 0x40)}), kErrorBadFormat,
       "The offsets of the picture's strips are lost", ""},
      {"a DNG whose raw directory has lost its colour mode",
       TiffBuilder().Finish(MinimalDNG().Remove(kTagPhotometricInterpretation)), kErrorBadFormat,
       "The DNG file's directories are damaged", ""},
      {"a 3FR of a calibration format that no camera writes",
       WriteHasselblad({.fWidth = 64, .fHeight = 48, .fSamples = MosaicSamples(64, 48, 16), .fCalibrationFormat = 100}),
       kErrorBadFormat, "The file's calibration format is not one that a camera writes", "Hasselblad H3D-39"},
      // Refused, by name.
      // Kinds that are not read.
      {"a mosaic with Hasselblad's camera model, as its raw files give it, that no reader takes",
       TiffBuilder().Finish(MinimalDNG().Remove(kTagDNGVersion).SetText(kTagUniqueCameraModel, "Hasselblad X9")),
       kErrorUnsupportedRawFormat, "unsupported raw format", ""},
      {"a Kodak DC50's raw file, as the camera names itself", kodakDC50, kErrorUnsupportedRawFormat,
       "Kodak's raw files of the DC25, DC40, DC50 and DC120 are not supported", "Kodak DC50"},
      // Codings that the cameras write and the readers do not decode.
      {"an NX3000's raw file in the coding of Samsung's other bodies",
       MakeSRW(64, 32, Bytes(size_t{64} * 32 * 2, 0x11), {.fModel = "NX3000", .fCompression = 32770}),
       kErrorUnsupportedRawFormat, "Samsung's raw compression 32770 is not read", "Samsung NX3000"},
      {"an RW2 of Panasonic's raw format 7",
       MakeRW2(151, 130, EncodePanasonicPacked(SceneMosaic(151, 130, 4095), 12),
               {.fModel = "DC-GH5", .fRawFormat = 7, .fBorder = {2, 4, 122, 144}}),
       kErrorUnsupportedRawFormat, "Panasonic's raw format 7 is not read", "Panasonic DC-GH5", "", true},
      {"an IIQ of Phase One's raw format 4",
       MakeIIQ(FlatMosaic(3712, 2792), {.fRawFormat = 4, .fBinned = true}), kErrorUnsupportedRawFormat,
       "Phase One's raw format 4 is not read", "Phase One IQ140"},
      {"an IIQ of Phase One's raw format 6",
       MakeIIQ(FlatMosaic(3712, 2792), {.fRawFormat = 6, .fBinned = true}), kErrorUnsupportedRawFormat,
       "Phase One's raw format 6 is not read", "Phase One IQ140", "", true},
      {"an ARW of Sony's format 4",
       MakeARW(FlatMosaic(2816, 1872), {.fRawFileType = 0, .fFormat = 4, .fWithoutData = true}).fBytes,
       kErrorUnsupportedRawFormat, "Sony's raw files of format 4 are not read", "Sony ILCE-7S"},
      {"a 3FR of Hasselblad's calibration format 50",
       WriteHasselblad({.fWidth = 64, .fHeight = 48, .fSamples = MosaicSamples(64, 48, 16), .fCalibrationFormat = 50}),
       kErrorUnsupportedRawFormat, "Hasselblad's calibration format 50 is not read", "Hasselblad H3D-39"},
      {"a RAF of two pixel sets in rows of double width",
       [] {
         RafPicture picture = SuperCCDPicture("FinePix S5Pro");
         picture.fDoubleWidth = true;
         picture.fSecondSamples = picture.fSamples;
         return WriteRAF(picture);
       }(),
       kErrorUnsupportedRawFormat, "two pixel sets in rows of double width are not read", "Fujifilm FinePix S5Pro"},
      // The coding is refused before it is decoded, so a few samples stand for the frame.
      {"a RAF of packed samples compressed with bzip2",
       [] {
         RafPicture picture{.fModel = "FinePix X100",
                            .fWidth = 4448,
                            .fHeight = 2870,
                            .fSamples = MosaicSamples(64, 64, 12),
                            .fStorage = RafStorage::kPacked12,
                            .fFormat = 1,
                            .fBits = 12,
                            .fBzip2 = true};
         return WriteRAF(picture);
       }(),
       kErrorUnsupportedRawFormat, "bzip2-compressed raw data of packed samples are not read", "Fujifilm FinePix X100"},
      {"a DCS420's raw file without a colour thumbnail", KodakTIFFRaw("DCS420", false), kErrorUnsupportedRawFormat,
       "Kodak's raw files of this camera's monochrome form are not read", "Kodak DCS420"},
      // Cameras that the tables do not list.
      {"a mosaic of a camera that the tables do not list", CameraTIFF("Acme", "Sensor 1"), kErrorUnsupportedRawFormat,
       "unsupported raw format", "Acme Sensor 1"},
      {"a KDC of a camera that the tables do not list", CameraKDC(kKodak, "KODAK Q999 ZOOM DIGITAL CAMERA"),
       kErrorUnsupportedRawFormat, "unsupported raw format", "KODAK Q999 ZOOM DIGITAL CAMERA"},
      {"kodak-easyshare-p850-cut.kdc, padded, of a model that no camera has",
       DamagedSample("kodak-easyshare-p850-cut.kdc", {{272, 'Q'}, {273, '9'}, {274, '9'}, {275, '9'}}, kP850Length),
       kErrorUnsupportedRawFormat, "unsupported raw format", "KODAK Q999 ZOOM DIGITAL CAMERA"},
      {"an ORF of a camera that the tables do not list", CameraTIFF("OLYMPUS CORPORATION", "E-9", 0x4F52),
       kErrorUnsupportedRawFormat, "unsupported raw format", "OLYMPUS CORPORATION E-9"},
      {"a scanner's TIFF in old-style JPEG, of YCbCr",
       PictureTIFF({.fCompression = kCompressionOldJPEG, .fPhotometric = kPhotometricYCbCr}),
       kErrorUnsupportedCompression, "Old-style JPEG compression is not supported", ""},
      {"a scanner's TIFF in old-style JPEG, of RGB", PictureTIFF({.fCompression = kCompressionOldJPEG}),
       kErrorUnsupportedCompression, "Old-style JPEG compression is not supported", ""},
      {"a Deflate TIFF of 16-bit floats with the horizontal predictor",
       PictureTIFF({.fCompression = kCompressionDeflate,
                    .fBits = 16,
                    .fSampleFormat = kSampleFormatFloat,
                    .fPredictor = kPredictorHorizontal}),
       kErrorUnsupportedCompression, "The horizontal predictor over floating-point samples is not supported", ""},
      // JPEG processes and samples that the standard names and the codec does not decode.
      {"an arithmetic-coded JPEG", JPEGFrameChanged({{0, 0xC9}}), kErrorUnsupportedCompression,
       "Arithmetic-coded JPEG files are not supported", ""},
      {"a progressive arithmetic-coded JPEG", JPEGFrameChanged({{0, 0xCA}}), kErrorUnsupportedCompression,
       "Arithmetic-coded JPEG files are not supported", ""},
      {"a lossless JPEG", JPEGFrameChanged({{0, 0xC3}}), kErrorUnsupportedCompression,
       "Lossless JPEG files are not supported", ""},
      {"a hierarchical JPEG", JPEGFrameChanged({{0, 0xC5}}), kErrorUnsupportedCompression,
       "Hierarchical JPEG files are not supported", ""},
      {"a JPEG of 12-bit samples", JPEGFrameChanged({{3, 12}}), kErrorUnsupportedCompression,
       "JPEG files of 12-bit samples are not supported", ""},
      {"a JPEG that gives its height after the first scan", JPEGFrameChanged({{4, 0}, {5, 0}}),
       kErrorUnsupportedCompression, "JPEG files that give their height after the first scan are not supported", ""},
      {"a TIFF of arithmetic-coded JPEG strips", JPEGStripTIFF({{0, 0xC9}}), kErrorUnsupportedCompression,
       "Arithmetic-coded JPEG strips are not supported", ""},
      {"a TIFF of lossless JPEG strips of 8-bit samples", JPEGStripTIFF({{0, 0xC3}}), kErrorUnsupportedCompression,
       "Lossless JPEG strips are not supported", ""},
      {"a TIFF of 12-bit JPEG strips, each with its tables", TwelveBitJPEGTIFF(JPEGTablesIn::kEachStrip),
       kErrorUnsupportedCompression, "JPEG strips of 12-bit samples are not supported", ""},
      {"a TIFF of 12-bit JPEG strips, their tables in JPEGTables", TwelveBitJPEGTIFF(JPEGTablesIn::kTablesTag),
       kErrorUnsupportedCompression, "JPEG strips of 12-bit samples are not supported", ""},
      {"a TIFF of 12-bit JPEG strips, their quantisers in JPEGTables",
       TwelveBitJPEGTIFF(JPEGTablesIn::kTablesTagQuantisers), kErrorUnsupportedCompression,
       "JPEG strips of 12-bit samples are not supported", ""},
      {"a TIFF of 12-bit JPEG strips, their Huffman tables in JPEGTables",
       TwelveBitJPEGTIFF(JPEGTablesIn::kTablesTagHuffman), kErrorUnsupportedCompression,
       "JPEG strips of 12-bit samples are not supported", ""},
      {"a DNG whose mosaic is DCT-coded JPEG",
       DCTCodedDNG(std::nullopt),
       kErrorUnsupportedCompression, "DCT-coded JPEG is not supported in raw data", ""},
      {"a DNG whose mosaic is DCT-coded JPEG, its tables in JPEGTables", DCTCodedDNG(JPEGTablesIn::kTablesTag),
       kErrorUnsupportedCompression, "DCT-coded JPEG is not supported in raw data", ""},
      {"a DNG whose mosaic is DCT-coded JPEG, its quantisers in JPEGTables",
       DCTCodedDNG(JPEGTablesIn::kTablesTagQuantisers), kErrorUnsupportedCompression,
       "DCT-coded JPEG is not supported in raw data", ""},
      {"a DNG whose mosaic tile is DCT-coded JPEG that gives its height after the first scan",
       HeightAfterScanDNG(),
       kErrorUnsupportedCompression, "DCT-coded JPEG is not supported in raw data", ""},
      // Known by the signatures of their formats.
      {"a WebP picture", Signed("RIFF\x60\0\0\0WEBPVP8L"sv), kErrorUnsupportedCompression,
       "WebP pictures are not supported", ""},
      {"a JPEG 2000 file", Signed("\0\0\0\x0CjP  \r\n\x87\n"sv), kErrorUnsupportedCompression,
       "JPEG 2000 pictures are not supported", ""},
      {"a JPEG 2000 codestream", Signed("\xFF\x4F\xFF\x51\0\x2F"sv), kErrorUnsupportedCompression,
       "JPEG 2000 pictures are not supported", ""},
      {"a JPEG XL file", Signed("\0\0\0\x0CJXL \r\n\x87\n"sv), kErrorUnsupportedCompression,
       "JPEG XL pictures are not supported", ""},
      {"a JPEG XL codestream", Signed("\xFF\x0A\xFA\x7F"sv), kErrorUnsupportedCompression,
       "JPEG XL pictures are not supported", ""},
      {"an AVIF picture",
       Signed("\0\0\0\x1C"
              "ftypavifXXXXavifmif1miaf"sv),
       kErrorUnsupportedCompression, "AVIF pictures are not supported", ""},
      {"an AVIF sequence",
       Signed("\0\0\0\x1C"
              "ftypavisXXXXavismsf1miaf"sv),
       kErrorUnsupportedCompression, "AVIF pictures are not supported", ""},
      // Files that a read without pixels refuses as the read of their pixels does.
      {"a bilevel TIFF", PictureTIFF({.fBits = 1}), kErrorUnsupportedBitDepth, "1-bit samples are not supported", ""},
      {"a fax in a TIFF",
       PictureTIFF({.fCompression = kCompressionCCITTFax4, .fPhotometric = kPhotometricWhiteIsZero, .fBits = 1}),
       kErrorUnsupportedBitDepth, "CCITT fax compression is not supported", ""},
      {"a TIFF of ITU L*a*b* colour", PictureTIFF({.fPhotometric = kPhotometricITULab}), kErrorUnsupportedColorMode,
       "ITU L*a*b* colour is not supported", ""},
      {"a TIFF of LogLuv colour", PictureTIFF({.fPhotometric = kPhotometricLogLuv}), kErrorUnsupportedColorMode,
       "LogLuv colour is not supported", ""},
      {"an uncompressed TIFF of YCbCr colour", PictureTIFF({.fPhotometric = kPhotometricYCbCr}),
       kErrorUnsupportedColorMode, "YCbCr colour is not supported outside JPEG of 8-bit samples", ""},
      {"a TIFF of 64-bit floats", PictureTIFF({.fBits = 64, .fSampleFormat = kSampleFormatFloat}),
       kErrorUnsupportedBitDepth, "Samples of more than 32 bits are not supported", ""},
      {"a TIFF of WebP tiles", PictureTIFF({.fCompression = kCompressionWebP}), kErrorUnsupportedCompression,
       "WebP compression is not supported", ""},
      {"an LZW TIFF of 12-bit samples", PictureTIFF({.fCompression = kCompressionLZW, .fBits = 12}),
       kErrorUnsupportedCompression, "LZW of 12-bit samples is not supported", ""},
      {"a TIFF in the LZW of the first writers", OldOrderLZWTIFF(), kErrorUnsupportedCompression,
       "LZW of the old bit order is not supported", ""},
      {"a DNG in VC-5", TiffBuilder().Finish(MinimalDNG().Set(kTagCompression, kTypeShort, {kCompressionVC5})),
       kErrorUnsupportedCompression, "VC-5 compression is not supported", ""},
      // Values that TIFF does not name are damage, in both reads, not a depth or a layout that is not read.
      {"a TIFF of 0-bit samples", PictureTIFF({.fBits = 0}), kErrorBadFormat, "The picture's samples are of 0 bits",
       ""},
      {"a TIFF whose planes are arranged in a way that TIFF does not name", PictureTIFF({.fPlanarConfiguration = 7}),
       kErrorBadFormat, "arrangement of planes is not one that TIFF names", ""},
  };
  for (const char* path : {"random.nef", "random.cr2", "random.arw", "random.raw", "random.orf", "random.pef",
                           "random.raf", "random.rw2", "random.crw", "random.cr3", "random.mrw"}) {
    cases.push_back({std::string("random bytes named ") + path, RandomBytes(100000), kErrorBadFormat,
                     "not a picture that can be opened", "", path});
  }
  for (const Case& c : cases) {
    if (!c.file) continue;
    ASSERT_STRNE(c.text, "") << c.name << ": every failure is told in words";
    for (const bool pixels : {false, true}) {
      SCOPED_TRACE(c.name + (pixels ? ", with pixels" : ", without pixels"));
      const Outcome outcome = Read(*c.file, pixels, c.path);
      if (!pixels && c.onlyWithPixels) {
        EXPECT_EQ(outcome.code, kErrorNone) << outcome.text;
        continue;
      }
      EXPECT_EQ(outcome.code, c.code) << outcome.text;
      EXPECT_THAT(outcome.text, ::testing::HasSubstr(c.text));
      EXPECT_EQ(outcome.camera, c.camera);
    }
  }
  SKIP_WITHOUT_SAMPLES();
}

TEST(UntakenFiles, SayWhyTheyFailInWords) {
  // In the EOS 30D's CR2: the value of its raw directory's compression, the markers of its lossless JPEG's Huffman
  // tables and frame, and its scan header's count of components and point transform.
  constexpr size_t kCompression = 76616;
  constexpr size_t kHuffmanMarker = 629817;
  constexpr size_t kFrameMarker = 629881;
  constexpr size_t kScanComponents = 629900;
  constexpr size_t kPointTransform = 629907;
  // The sample size of the M50's raw track, and the list of the D1's strip offsets.
  constexpr size_t kCR3RawSize = 10517;
  constexpr size_t kD1StripOffsets = 59090;
  constexpr size_t kD1Strips = 67;
  struct Case {
    const char* name;
    std::optional<Bytes> file;  ///< None where it is a sample's and there are no samples.
    const char* text;           ///< What the failure says, in part.
    bool onlyWithPixels;        ///< The fault lies in the pixels' data, so that a read without them opens the file.
  };
  const Case cases[] = {
      {"a TIFF whose JPEG strip's header gives another width than its directory",
       PictureTIFF({.fWidth = 80,
                    .fHeight = 64,
                    .fCompression = kCompressionJPEG,
                    .fStrip = JudgeEncodeJPEG(MakeScene(96, 64))}),
       "A JPEG tile's header gives another size or number of components than its directory", true},
      {"a TIFF of a height of 3,036,676,696 rows",
       PictureTIFF({.fHeight = 3036676696, .fStrip = Bytes(8 * 6 * 3, 0x40)}),
       "The file gives its picture a size too large to be read", false},
      {"canon-eos-30d.cr2, a scan of no components", DamagedSample("canon-eos-30d.cr2", {{kScanComponents, 0}}),
       "The lossless JPEG's scan header is damaged", true},
      {"canon-eos-30d.cr2, a point transform of 15", DamagedSample("canon-eos-30d.cr2", {{kPointTransform, 15}}),
       "The lossless JPEG's point transform shifts out every bit of its precision", true},
      {"canon-eos-30d.cr2, its first component sampled 2 by 1",
       DamagedSample("canon-eos-30d.cr2", {{kFrameMarker + 10, 0x21}}),
       "The lossless JPEG's components are sampled in a way that no camera writes", true},
      {"an RW2 of Panasonic's raw format 5 in 10-bit samples",
       MakeRW2(64, 32, Bytes(size_t{64} * 32 * 2, 0x11), {.fRawFormat = 5, .fBits = 10}),
       "The raw data's sample depth is not one that a Panasonic camera writes", true},
      {"canon-eos-30d.cr2, a raw directory of compression 7", DamagedSample("canon-eos-30d.cr2", {{kCompression, 7}}),
       "The raw data's directory gives a compression or strips that the camera does not write", false},
      {"canon-eos-30d.cr2, its frame's marker lost", DamagedSample("canon-eos-30d.cr2", {{kFrameMarker, 0}}),
       "The header of the raw data's lossless JPEG is damaged", false},
      {"canon-eos-30d.cr2, its Huffman tables' marker lost", DamagedSample("canon-eos-30d.cr2", {{kHuffmanMarker, 0}}),
       "The header of the raw data's lossless JPEG is damaged", false},
      {"canon-eos-350d-stripped.cr2, whose raw data a tool replaced by words",
       DamagedSample("canon-eos-350d-stripped.cr2", {}), "The file holds no raw data", false},
      {"canon-eos-m50-stripped.cr3, a raw data's size past the file's end",
       DamagedSample("canon-eos-m50-stripped.cr3", {{kCR3RawSize, 0x7F}, {kCR3RawSize + 1, 0xFF}}),
       "The file ends before its raw data", true},
      {"nikon-d1.nef, its strip offsets zeroed", DamagedSample("nikon-d1.nef", Zeroed(kD1StripOffsets, 4 * kD1Strips)),
       "The strips or tiles of the image span too few bytes for it", true},
  };
  for (const Case& c : cases) {
    if (!c.file) continue;
    for (const bool pixels : {false, true}) {
      SCOPED_TRACE(std::string(c.name) + (pixels ? ", with pixels" : ", without pixels"));
      const Outcome outcome = Read(*c.file, pixels, "");
      if (c.onlyWithPixels && !pixels) {
        EXPECT_EQ(outcome.code, kErrorNone) << outcome.text;
        continue;
      }
      EXPECT_EQ(outcome.code, kErrorBadFormat) << outcome.text;
      EXPECT_THAT(outcome.text, ::testing::HasSubstr(c.text));
    }
  }
  SKIP_WITHOUT_SAMPLES();
}

TEST(UntakenFiles, ThatClaimAPictureTooLargeAreDamagedWhereTheirUncompressedStripsCannotHoldIt) {
  // Compressed data may stand for a picture of any size, which only their decoding would tell.
  const struct {
    const char* name;
    uint16_t compression;
    dng_error_code code;
    const char* text;
  } cases[] = {
      {"uncompressed", kCompressionNone, kErrorBadFormat, "The file is too short for its image"},
      {"in Deflate", kCompressionDeflate, kErrorUnsupportedSize, "The picture is 40000 x 30000 pixels"},
  };
  for (const auto& c : cases) {
    const Bytes file =
        PictureTIFF({.fWidth = 40000, .fHeight = 30000, .fCompression = c.compression, .fStrip = Bytes(48, 0x40)});
    for (const bool pixels : {false, true}) {
      SCOPED_TRACE(std::string(c.name) + (pixels ? ", with pixels" : ", without pixels"));
      const Outcome outcome = Read(file, pixels, "");
      EXPECT_EQ(outcome.code, c.code) << outcome.text;
      EXPECT_THAT(outcome.text, ::testing::HasSubstr(c.text));
    }
  }
}

TEST(UntakenFiles, ThatAreDNGsAreJudgedByTheCodingOfTheRawImageThatIsRead) {
  // An uncompressed mosaic, and a reduced raw of DCT-coded JPEG whose tables lie in JPEGTables.
  const auto [strip, tables] = LaidOut(SplitJPEG(JudgeEncodeJPEG(MakeScene(4, 3))), JPEGTablesIn::kTablesTag);
  TiffBuilder builder;
  const uint32_t rawOffset = builder.Add(Bytes(2 * 8 * 6, 0x10));
  const uint32_t stripOffset = builder.Add(strip);
  const uint32_t reducedOffset =
      builder.Add(TiffDirectory()
                      .Set(kTagNewSubFileType, kTypeLong, {kSubFilePreview})
                      .Set(kTagImageWidth, kTypeLong, {4})
                      .Set(kTagImageLength, kTypeLong, {3})
                      .Set(kTagBitsPerSample, kTypeShort, {8, 8, 8})
                      .Set(kTagCompression, kTypeShort, {kCompressionJPEG})
                      .Set(kTagPhotometricInterpretation, kTypeShort, {kPhotometricLinearRaw})
                      .Set(kTagSamplesPerPixel, kTypeShort, {3})
                      .Set(kTagRowsPerStrip, kTypeLong, {3})
                      .Set(kTagStripOffsets, kTypeLong, {1.0 * stripOffset})
                      .Set(kTagStripByteCounts, kTypeLong, {1.0 * strip.size()})
                      .SetBytes(kTagJPEGTables, kTypeUndefined, *tables));
  const Bytes file = builder.Finish(MinimalDNG(8, 6, rawOffset).Set(kTagSubIFDs, kTypeLong, {1.0 * reducedOffset}));

  zv_host host;
  dng_stream stream(file);
  EXPECT_EQ(ReadNegative(host, stream)->FullImage()->Size(), dng_point(6, 8));
  host.SetForPreview(true);
  host.SetPreferredSize(4);
  try {
    ReadNegative(host, stream);
    ADD_FAILURE() << "The reduced raw is read";
  } catch (const dng_exception& error) {
    EXPECT_EQ(error.ErrorCode(), kErrorUnsupportedCompression) << error.what();
    EXPECT_THAT(error.what(), ::testing::HasSubstr("DCT-coded JPEG is not supported in raw data"));
  }
}

}  // namespace
}  // namespace test
