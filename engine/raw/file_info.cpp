/*
 * Tells a file's kind from its first 32 bytes, then reads its directories in the way that fits:
 * the TIFF reader with the makers' additions, or the parser of a maker's own container. Damage in
 * a container does not stop the parse but is remembered in two flags, which RequireSoundContainer
 * later turns into an error. The queries work on what the parse left behind, namely the head, the
 * directories and the camera's names, so they mean something only after it.
 */
#include "raw/file_info.h"

#include <algorithm>
#include <string>

#include "foundation/core/errors.h"
#include "foundation/host/host.h"
#include "foundation/streams/file_signatures.h"
#include "foundation/streams/stream.h"
#include "metadata/records/tag_parsing.h"
#include "negative/tiff/engine_ifd.h"
#include "raw/camera_data/camera_models.h"
#include "raw/containers/containers.h"
#include "raw/maker_notes/as_shot_white.h"
#include "raw/maker_notes/phase_one_note.h"

namespace {

using std::operator""sv;

using ContainerParser = void (*)(dng_host&, dng_stream&, zv_info&);

struct Signature {
  size_t fOffset;
  std::string_view fBytes;
  FileFormat fFormat;
  ContainerParser fParse = nullptr;  ///< For the makers' own containers that we read.
  std::string_view fAtStart = {};    ///< Bytes that must also begin the file, where fBytes lie further on.
};

// Searched in order, and the first match wins. The suffix sv keeps a zero byte within a literal:
// without it "II*\0" would be just the three bytes "II*".
constexpr Signature kSignatures[] = {
    {0, signature::kJPEG, FileFormat::kJPEG},
    {0, signature::kPNG, FileFormat::kPNG},
    {0, signature::kPSD, FileFormat::kPSD},
    {0, "II*\0"sv, FileFormat::kTIFF},
    {0, "MM\0*"sv, FileFormat::kTIFF},
    {0, "IIU\0"sv, FileFormat::kTIFF},
    {0, "IIRO", FileFormat::kTIFF},
    {0, "IIRS", FileFormat::kTIFF},
    {0, "MMOR", FileFormat::kTIFF},
    {4, "ftypheic", FileFormat::kHEIF},
    {4, "ftypheix", FileFormat::kHEIF},
    {4, "ftyphevc", FileFormat::kHEIF},
    {4, "ftypmif1", FileFormat::kHEIF},
    {4, "ftypmsf1", FileFormat::kHEIF},
    // AV1 pictures in the same boxes, whose brand names their coding.
    {4, "ftypavif", FileFormat::kAVIF},
    {4, "ftypavis", FileFormat::kAVIF},
    {4, "ftypcrx ", FileFormat::kCameraRaw, ParseCR3},
    {6, "HEAPCCDR", FileFormat::kCameraRaw, ParseCIFF},
    {0, "FUJIFILM", FileFormat::kCameraRaw, ParseRAF},
    {0, "\0MRM"sv, FileFormat::kCameraRaw, ParseMRW},
    {0, signature::kX3F, FileFormat::kCameraRaw},
    {8, signature::kWebP, FileFormat::kWebP, nullptr, signature::kRIFF},
    {0, signature::kJPEG2000File, FileFormat::kJPEG2000},
    {0, signature::kJPEG2000Codestream, FileFormat::kJPEG2000},
    {0, signature::kJPEGXLFile, FileFormat::kJPEGXL},
    {0, signature::kJPEGXLCodestream, FileFormat::kJPEGXL},
};

/// The BigTIFF header: its magic, the size of its offsets, always 8, and a word that is always 0.
constexpr Signature kBigTIFFMagics[] = {{0, "II+\0"sv, FileFormat::kUnknown}, {0, "MM\0+"sv, FileFormat::kUnknown}};
constexpr Signature kBigTIFFSignatures[] = {{0, "II+\0\x08\0\0\0"sv, FileFormat::kUnknown},
                                            {0, "MM\0+\0\x08\0\0"sv, FileFormat::kUnknown}};

/// Follows the TIFF header of a CR2 file.
constexpr Signature kCR2Signature = {8, "CR\2", FileFormat::kTIFF};
constexpr uint64_t kHeadLength = 32;

// The size test must come first, since substr throws for an offset beyond the end. An empty
// fAtStart fits every head, so only the WebP row adds a second condition.
bool Matches(std::string_view head, const Signature& signature) {
  return head.size() >= signature.fOffset && head.substr(signature.fOffset).starts_with(signature.fBytes) &&
         head.starts_with(signature.fAtStart);
}

}  // namespace

void zv_info::Parse(dng_host& host, dng_stream& stream) {
  const uint64_t headLength = std::min(stream.Length(), kHeadLength);
  fHead = stream.SubStream(0, headLength).GetText(headLength);
  const auto found = std::ranges::find_if(kSignatures, [&](const Signature& s) { return Matches(fHead, s); });
  fFormat = found == std::end(kSignatures) ? FileFormat::kUnknown : found->fFormat;
  fHasRawSignature = Matches(fHead, kCR2Signature);
  // Contax files have no row in the table, so their header is tested only when no row matched. A
  // row may also name a camera's format without a parser, as the X3F one does.
  const ContainerParser parse = found != std::end(kSignatures) ? found->fParse
                                : IsContaxHeader(fHead)        ? ParseContax
                                                               : nullptr;
  if (parse) fFormat = FileFormat::kCameraRaw;

  // The TIFF reader and the containers walk the whole file from its first byte.
  stream.SetReadPosition(0);
  // Rows of the TIFF kind carry no parser, so at most one of the two ways below runs.
  if (fFormat == FileFormat::kTIFF) {
    dng_info::Parse(host, stream);
    if (fShared && fExif) AssignCameraCodeOfModelId(*fExif, *fShared);
    ParseSonyDirectories(host, stream);
    if (fShared && fExif) ParsePhaseOneBlock(stream, static_cast<zv_shared&>(*fShared), *fExif);
  }
  if (parse) ParseContainer(host, stream, parse);
}

// Takes only bad format and end of file as damage; other errors go on to the caller. Afterwards
// fExif and fShared exist even if the parser stopped before it made them.
void zv_info::ParseContainer(dng_host& host, dng_stream& stream, void (*parse)(dng_host&, dng_stream&, zv_info&)) {
  try {
    parse(host, stream, *this);
  } catch (const dng_exception& error) {
    // A damaged container is still a camera's raw file, which its reader may refuse.
    if (error.ErrorCode() != kErrorBadFormat && error.ErrorCode() != kErrorEndOfFile) throw;
    fDamagedContainer = true;
    fContainerCutShort = error.ErrorCode() == kErrorEndOfFile;
  }
  if (!fExif) fExif = host.Make_dng_exif();
  if (!fShared) fShared = host.Make_dng_shared();
}

void zv_info::ParseTIFFBlock(dng_host& host, dng_stream& block, uint32_t parent) {
  if (!fExif) fExif = host.Make_dng_exif();
  if (!fShared) fShared = host.Make_dng_shared();
  try {
    const auto bigEndian = ReadBigEndianMark(block);
    if (!bigEndian) return;
    // The byte order must be set before the magic and the offset are read.
    block.SetBigEndian(*bigEndian);
    if (block.Get_uint16() != kMagicTIFF) return;
    const uint64_t first = block.Get_uint32();
    // Also keeps the subtraction below from wrapping, as the length is then greater than `first`.
    if (first >= block.Length()) return;
    if (parent == kParentExif) {
      ParseIFD(host, block, FileRecords(), first, 0, parent);
    } else {
      ParseMakerNoteIFD(host, block, {first, block.Length() - first, 0, 0, block.Length()}, parent);
    }
  } catch (const dng_exception& error) {
    // Unlike in ParseContainer, the damage sets no flag here, so RequireSoundContainer does not
    // report it.
    if (error.ErrorCode() != kErrorBadFormat && error.ErrorCode() != kErrorEndOfFile) throw;
  }
}

void zv_info::PostParse(dng_host& host) {
  // Only the TIFF kind went through dng_info::Parse, so only it goes through that class's second
  // step. The white balance from the maker's values is set for every kind.
  if (fFormat == FileFormat::kTIFF) dng_info::PostParse(host);
  SetAsShotWhiteFromMakerValues(*this);
}

void zv_info::RequireSoundContainer() const {
  RequireFormat(!fDamagedContainer, fContainerCutShort ? "The file is cut short" : "The file is damaged");
}

namespace {

/// What a file gives of its camera's make, or of its model.
enum class NamePart { kLost, kGarbled, kGiven };

// A garbled name is told before an empty one, so a name with a bad byte never counts as lost.
NamePart PartOf(const dng_exif* exif, dng_string dng_exif::* part) {
  if (!exif) return NamePart::kLost;
  const dng_string& text = exif->*part;
  if (IsGarbledCameraName(text)) return NamePart::kGarbled;
  return CameraNameText(text).empty() ? NamePart::kLost : NamePart::kGiven;
}

}  // namespace

// Notes the entry before the base class reads its value, so that one whose value turns out empty
// still counts as written.
void zv_info::ParseTag(dng_host& host, dng_stream& stream, const Records& records, const TagEntry& tag) {
  if (tag.fParent == kParentIFD0 && (tag.fCode == kTagMake || tag.fCode == kTagModel)) fHasCameraNameEntry = true;
  dng_info::ParseTag(host, stream, records, tag);
}

bool zv_info::HasLostCameraName() const {
  return fHasCameraNameEntry && PartOf(fExif.get(), &dng_exif::fMake) == NamePart::kLost &&
         PartOf(fExif.get(), &dng_exif::fModel) == NamePart::kLost;
}

bool zv_info::HasGarbledName() const {
  return PartOf(fExif.get(), &dng_exif::fMake) == NamePart::kGarbled ||
         PartOf(fExif.get(), &dng_exif::fModel) == NamePart::kGarbled;
}

// The order of the tests picks the message. A garbled make beside a given model is reported as the
// make, any other garbling as the whole name, and a lost make beside a given model as a missing
// make. What then remains to fail is a lost model.
void zv_info::RequireCameraName() const {
  const NamePart make = PartOf(fExif.get(), &dng_exif::fMake);
  const NamePart model = PartOf(fExif.get(), &dng_exif::fModel);
  // A make in other bytes beside a model that names the camera has lost only the make.
  RequireFormat(make != NamePart::kGarbled || model != NamePart::kGiven, "The file's make is damaged");
  RequireFormat(make != NamePart::kGarbled && model != NamePart::kGarbled, "The file's camera name is damaged");
  RequireFormat(make == NamePart::kGiven || model != NamePart::kGiven, "The file names no camera's make");
  RequireFormat(make == NamePart::kGiven && model == NamePart::kGiven, "The file names no camera");
}

bool zv_info::IsBigTIFF() const {
  return std::ranges::any_of(kBigTIFFSignatures, [&](const Signature& s) { return Matches(fHead, s); });
}

bool zv_info::HasDamagedBigTIFFHeader() const {
  // Such as "II+" and a zero byte, followed by an offset size other than 8.
  return !IsBigTIFF() && std::ranges::any_of(kBigTIFFMagics, [&](const Signature& s) { return Matches(fHead, s); });
}

const zv_shared& zv_info::Shared() const {
  Require(fShared != nullptr, "The file has no directories");
  // The cast is unchecked, so fShared must have been made as a zv_shared.
  return static_cast<const zv_shared&>(*fShared);
}

bool zv_info::IsCameraRaw() const {
  if (fFormat != FileFormat::kTIFF) return fFormat == FileFormat::kCameraRaw;
  // The compact cameras of Kodak describe their mosaic only in a private entry of their first subdirectory.
  const auto holdsRawData = [](const auto& ifd) {
    // Null for a directory that is not a zv_ifd, hence the test before its value is used.
    const auto* engineIFD = dynamic_cast<const zv_ifd*>(ifd.get());
    return IsRawImage(ifd->fPhotometricInterpretation) || (engineIFD && engineIFD->fTag64772Value != 0);
  };
  // Any one sign is enough: the CR2 mark, a magic other than plain TIFF's, or a mosaic in any
  // directory, the chained ones included.
  return fHasRawSignature || fMagic != kMagicTIFF || std::ranges::any_of(fIFD, holdsRawData) ||
         std::ranges::any_of(fChainedIFD, holdsRawData);
}
