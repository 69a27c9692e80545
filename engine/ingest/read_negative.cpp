#include "ingest/read_negative.h"

#include <optional>
#include <string_view>

#include "foundation/host/config.h"
#include "foundation/host/engine_host.h"
#include "foundation/host/whole_content.h"
#include "foundation/streams/stream.h"
#include "ingest/embedded_metadata.h"
#include "ingest/export/engine_image_writer.h"
#include "ingest/raw_completion.h"
#include "ingest/readers.h"
#include "raw/camera_data/camera_models.h"
#include "raw/canon/cr2_reader.h"
#include "raw/canon/cr3_reader.h"
#include "raw/canon/crw_reader.h"
#include "raw/canon/early_raw_reader.h"
#include "raw/contax/contax_reader.h"
#include "raw/dng/dng_reader.h"
#include "raw/epson/epson_reader.h"
#include "raw/file_info.h"
#include "raw/fujifilm/raf_reader.h"
#include "raw/hasselblad/reader.h"
#include "raw/kodak/readers.h"
#include "raw/leaf/reader.h"
#include "raw/mamiya/reader.h"
#include "raw/minolta/reader.h"
#include "raw/nikon/reader.h"
#include "raw/olympus/reader.h"
#include "raw/panasonic/reader.h"
#include "raw/pentax/reader.h"
#include "raw/phaseone/reader.h"
#include "raw/samsung/reader.h"
#include "raw/sony/reader.h"
#include "raw/unread_kinds.h"
#include "raw/vendor_reader.h"

namespace {

struct Reader {
  std::unique_ptr<zv_negative> (*fRead)(zv_host&, dng_stream&, zv_info&);
  bool zv_config::Readers::* fEnabled;  ///< Null for one that only tells what the file is.
};

/// The first that knows the file reads it. The readers of the camera makers come after DNG and before TIFF, since many
/// of their files are built like a TIFF, each with the switch `fRaw` and in this order: Canon CR2, CRW, CR3 and early
/// TIFF raws, Contax, Epson, Fujifilm, Hasselblad, the three Kodak readers, Leaf, Mamiya, Minolta, Nikon, Olympus,
/// Panasonic, Pentax, Phase One, Samsung, the Sony readers, and last the raw kinds that are only refused. Some of them
/// take the files of others' models too, so the order matters.
// clang-format off: one reader a line.
constexpr Reader kReaders[] = {
    {ReadDNG, &zv_config::Readers::fDNG},
    {ReadCanonCR2, &zv_config::Readers::fRaw},
    {ReadCanonCRW, &zv_config::Readers::fRaw},
    {ReadCanonCR3, &zv_config::Readers::fRaw},
    {ReadCanonRaw, &zv_config::Readers::fRaw},
    {ReadContax, &zv_config::Readers::fRaw},
    {ReadEpson, &zv_config::Readers::fRaw},
    {ReadFuji, &zv_config::Readers::fRaw},
    {ReadHasselblad, &zv_config::Readers::fRaw},
    {ReadKodakDCR, &zv_config::Readers::fRaw},
    {ReadKodak, &zv_config::Readers::fRaw},
    {ReadKodakTIFFRaw, &zv_config::Readers::fRaw},
    {ReadLeaf, &zv_config::Readers::fRaw},
    {ReadMamiya, &zv_config::Readers::fRaw},
    {ReadMinolta, &zv_config::Readers::fRaw},
    {ReadNikon, &zv_config::Readers::fRaw},
    {ReadOlympus, &zv_config::Readers::fRaw},
    {ReadPanasonic, &zv_config::Readers::fRaw},
    {ReadPentax, &zv_config::Readers::fRaw},
    {ReadPhaseOne, &zv_config::Readers::fRaw},
    {ReadSamsung, &zv_config::Readers::fRaw},
    {ReadSonyVariant, &zv_config::Readers::fRaw},
    {ReadSony, &zv_config::Readers::fRaw},
    {ReadModelCodeTIFFRaw, &zv_config::Readers::fRaw},
    {ReadSonyBuiltModel, &zv_config::Readers::fRaw},
    {RefuseUnreadRawKind, &zv_config::Readers::fRaw},
    {ReadTIFF, &zv_config::Readers::fTIFF},
    {ReadJPEG, &zv_config::Readers::fJPEG},
    {ReadPSD, nullptr},
    {ReadPNG, &zv_config::Readers::fPNG},
    {ReadHEIF, &zv_config::Readers::fHEIF},
    {RefuseUnreadPictureKind, nullptr},
};
// clang-format on

/// Whether the file's header is a maker's own, as those of CR2, RW2 and ORF files and the makers' containers are, or
/// its make is one whose cameras the tables list.
bool IsOfReadMaker(const zv_info& info) {
  if (info.fFormat == FileFormat::kCameraRaw) return true;
  if (info.fFormat != FileFormat::kTIFF) return false;
  return info.fMagic != kMagicTIFF || info.HasCR2Signature() || (info.fExif && !CameraMake(*info.fExif).empty());
}

/// Whether the file names a camera whose body the tables list.
bool IsOfListedBody(const zv_info& info) {
  const auto* shared = dynamic_cast<const zv_shared*>(info.fShared.get());
  return shared && shared->fCameraCode != kNoCameraCode;
}

/// Whether the file has the tags that only a DNG writes, without the version that makes it one. Hasselblad's own raw
/// files give DNG's camera model without being DNGs.
bool HasLostDNGVersion(const zv_info& info) {
  if (!info.fShared) return false;
  const dng_shared& shared = *info.fShared;
  const bool hasselblad = shared.fUniqueCameraModel.StartsWith("Hasselblad");
  return shared.fDNGBackwardVersion != kDNGVersionNone || (shared.fUniqueCameraModel.NotEmpty() && !hasselblad);
}

/// Why no reader took the file. One whose header or directories say that it is of a kind that the engine reads is
/// damaged, or names no camera; only a kind, a coding or a camera that the engine does not read is refused, and by
/// name. The content decides, never the file's name: a file that claims a camera's extension and holds no camera's raw
/// data, such as one whose header was overwritten, is no picture that can be opened.
[[noreturn]] void ThrowForUntakenFile(const zv_info& info) {
  RequireFormat(!info.fHead.empty(), "The file is empty");
  // A file of a kind that the engine reads, cut short or damaged, is not of a kind that it does not read.
  info.RequireSoundContainer();
  if (info.IsBigTIFF()) ThrowDngError(kErrorUnsupportedCompression, "BigTIFF files are not supported");
  RequireFormat(!info.HasDamagedBigTIFFHeader(), "The file's TIFF header is damaged");
  // The DNG reader takes every DNG whose directories are as DNG gives them, in a version that it reads.
  const bool isDNG = info.fShared && info.fShared->IsDNG();
  RequireFormat(!isDNG || !EngineConfigOrDefaults().fReaders.fDNG, "The DNG file's directories are damaged");
  RequireFormat(!isDNG && info.IsCameraRaw(), "The file is not a picture that can be opened");
  // Every camera writes its make and model, in plain ASCII, by which its reader knows the file: a camera's raw file
  // whose name is in other bytes, or whose entries of its make and model hold none, is damaged, whatever its
  // container; so is one of a maker whose files the engine reads, by its header or its make, that has lost either, and
  // one that gives a listed body's model but no make. A mosaic that says nothing else of its maker is of no kind that
  // is read.
  const bool namesListedModel = info.fExif && NamesListedModel(*info.fExif);
  if (IsOfReadMaker(info) || namesListedModel || info.HasGarbledName() || info.HasLostCameraName()) {
    info.RequireCameraName();
  }
  // Canon's CRW reader takes the file of every camera that wrote CIFF files: one that it leaves names another.
  RequireFormat(info.fMagic != kMagicCanonCIFF, "The CIFF file names no camera that wrote such files");
  // A make that is no maker's, beside a model that names a listed body and its maker, is damaged.
  RequireFormat(!info.fExif || !CameraMake(*info.fExif).empty() || !ModelNamesListedBodyAndMaker(*info.fExif),
                "The file's make is damaged");
  // The reader of a body that the tables list reads every coding that the body writes, and refuses by name one that
  // it does not: what none of them took is not as the camera wrote it.
  if (EngineConfigOrDefaults().fReaders.fRaw) {
    RequireFormat(!IsOfListedBody(info), "The file does not hold the raw data that its camera writes");
  }
  RequireFormat(!HasLostDNGVersion(info), "The file's DNG version is lost");
  ThrowDngError(kErrorUnsupportedRawFormat, "File appears to be an unsupported raw format");
}

std::unique_ptr<zv_negative> RunReaders(zv_host& host, dng_stream& stream, zv_info& info) {
  for (const Reader& reader : kReaders) {
    if (reader.fEnabled && !(EngineConfigOrDefaults().fReaders.*reader.fEnabled)) continue;
    if (auto negative = reader.fRead(host, stream, info)) return negative;
  }
  ThrowForUntakenFile(info);
}

void NameCamera(zv_host& host, const zv_info& info) {
  if (!info.fExif) return;
  const auto* shared = dynamic_cast<const zv_shared*>(info.fShared.get());
  host.fCameraName = CameraDisplayName(*info.fExif, shared ? shared->fCameraCode : kNoCameraCode);
}

/// Kept on the host, since a reader may still have found it in a file that it then refused.
void NoteAsShotNeutral(zv_host& host, const zv_info& info) {
  if (info.fShared) host.fAsShotNeutral = info.fShared->fAsShotNeutral;
}

void CompleteMetadata(zv_host& host, zv_negative& negative) {
  TryOptionalStep(host, [&] { negative.Metadata().SynchronizeMetadata(); });
  if (negative.IsRawOrHEIF()) host.ApplyStoredSettings(negative, /*force=*/false);
}

void CompleteImages(zv_host& host, zv_negative& negative) {
  bool isFreshRaw = negative.Stage1Image() && !negative.Facts().fReducedResolution;
  if (negative.Stage1Image()) BuildRawImages(host, negative);
  if (!negative.FullImage()) return;
  RequireFormat(negative.DefaultCropArea().NotEmpty(), "Crop outside the image");

  if (host.fProxySize != 0 || host.fProxyPixels != 0) {
    zv_image_writer writer;
    negative.ConvertToProxy(host, writer, host.fProxySize, host.fProxyPixels);
    isFreshRaw = false;
  }

  negative.BuildLevels(host);
  negative.CalculateFlareForLog(host);
  // Only previews are ever read from the cache, so editing a picture leaves no copy of it on the disk.
  if (isFreshRaw && host.ForPreview()) host.AddToRawCache(negative);
}

/// The same bytes, read with the same wishes, make the same pixels: the digest is of every byte that the readers read,
/// so that two files share an identity only where their content is equal, whatever their names, and a file changed in
/// place, even while it was read, is a picture of its own.
dng_fingerprint PictureIdentity(const zv_host& host, const dng_fingerprint& content, const dng_image& image) {
  dng_md5_printer printer;
  printer.Process(content);
  printer.ProcessValues(host.ForPreview(), host.MinimumSize(), host.PreferredSize(), host.MaximumSize(),
                        host.CropFactor(), host.fProxySize, host.fProxyPixels, host.fFourColorBayer, host.fStage3Plane);
  const dng_rect bounds = image.Bounds();
  printer.ProcessValues(bounds.t, bounds.l, bounds.b, bounds.r, image.Planes(), image.GetPixelType());
  return printer.Result();
}

/// Only pixels are ever cached. A damaged file's are not those that its digest names, nor are a file's that was written
/// while it was read and has no digest, so each keeps the random identity that it was made with.
void IdentifyPicture(const zv_host& host, const std::optional<dng_fingerprint>& content, zv_negative& negative) {
  const dng_image* image = negative.FullImage();
  if (!image || !content || negative.IsDamaged()) return;
  negative.SetUniqueID(PictureIdentity(host, *content, *image));
}

/// What the readers make of the stream, with its metadata complete: all that reads the stream.
std::unique_ptr<zv_negative> ReadDescription(zv_host& host, dng_stream& stream) {
  zv_info info;
  try {
    info.Parse(host, stream);
    info.PostParse(host);
    NameCamera(host, info);
  } catch (...) {
    // A damaged file may still have named its camera before the damage.
    NameCamera(host, info);
    throw;
  }
  if (host.fAbortAfterParse) ThrowDngError(kErrorCancelled, "aborting");
  host.SniffForAbort();

  std::unique_ptr<zv_negative> negative;
  try {
    negative = RunReaders(host, stream, info);
  } catch (...) {
    NoteAsShotNeutral(host, info);
    throw;
  }
  NoteAsShotNeutral(host, info);
  host.SniffForAbort();
  if (negative->IsRawOrHEIF()) CompleteRawDescription(host, stream, info, *negative);
  if (host.NeedsMetadata()) CompleteMetadata(host, *negative);
  return negative;
}

std::unique_ptr<zv_negative> ReadNegativeOfStream(zv_host& host, dng_stream& stream) {
  // A read that makes no pixels needs no identity, and reads no more than its readers need.
  if (!host.NeedsImage() || host.fAbortAfterParse) {
    auto negative = ReadDescription(host, stream);
    CompleteImages(host, *negative);
    return negative;
  }
  // The readers read the very bytes that the identity names, so that a file written while it opens is known by the
  // bytes whose pixels it gave, not by those that it holds afterwards: a copy of them, or a large file itself, whose
  // parts that they read are checked after them.
  std::unique_ptr<zv_negative> negative;
  std::optional<dng_fingerprint> content;
  if (HoldsWhole(stream)) {
    const zv_whole_content whole = ReadWholeContent(host, stream);
    dng_stream snapshot(whole.fBytes, stream.OffsetInOriginalFile());
    snapshot.SetBigEndian(stream.BigEndian());
    negative = ReadDescription(host, snapshot);
    content = whole.fDigest;
  } else {
    zv_checked_content checked(host, stream);
    negative = ReadDescription(host, checked.Stream());
    content = checked.Digest(host);
  }
  // The file's bytes go before the levels are built.
  CompleteImages(host, *negative);
  IdentifyPicture(host, content, *negative);
  return negative;
}

/// Whether the exception says no more than its code, as the streams' reads past their end do.
bool GivesNoReason(const dng_exception& error) {
  return std::string_view(error.what()).find(' ') == std::string_view::npos;
}

}  // namespace

std::unique_ptr<zv_negative> MakeNegativeFor(zv_host& host, SourceKind source, const char* mimeType) {
  auto negative = zv_negative::Make(host);
  negative->SetSource(source);
  negative->Metadata().SetSourceMIME(mimeType);
  return negative;
}

std::unique_ptr<zv_negative> ReadNegative(zv_host& host, dng_stream& stream) {
  try {
    return ReadNegativeOfStream(host, stream);
  } catch (const dng_exception& error) {
    // A read past the end of the bytes that a reader was given is one of data that the file places past its end.
    if (error.ErrorCode() == kErrorEndOfFile && GivesNoReason(error)) {
      ThrowDngError(kErrorEndOfFile, "The file is cut short");
    }
    throw;
  }
}

std::unique_ptr<zv_negative> zv_host::ReadNegativeOfAnyKind(dng_stream& stream) { return ReadNegative(*this, stream); }
