#include <algorithm>
#include <array>
#include <span>
#include <string>
#include <utility>

#include "foundation/color/color_space.h"
#include "foundation/core/scalar.h"
#include "foundation/host/engine_host.h"
#include "foundation/host/parallel_for.h"
#include "foundation/image/simple_image.h"
#include "foundation/streams/stream.h"
#include "ingest/embedded_metadata.h"
#include "ingest/pixels/picture_builder.h"
#include "ingest/pixels/source_color.h"
#include "ingest/readers.h"
#include "negative/tiff/engine_ifd.h"
#include "negative/tiff/read_image.h"
#include "raw/file_info.h"
#include "render/operations/transparency.h"
#include "render/pipe/image_stages.h"
#include "render/pipe/pipe.h"
#include "render/stages/reader_conversions.h"

namespace {

constexpr size_t kPaletteSize = 3 * 256;

SourceModel ModelOf(const dng_ifd& ifd) {
  switch (ifd.fPhotometricInterpretation) {
    case kPhotometricWhiteIsZero:
    case kPhotometricBlackIsZero: return SourceModel::kGray;
    case kPhotometricRGB:
    case kPhotometricPalette: return SourceModel::kRGB;
    case kPhotometricCMYK: return SourceModel::kCMYK;
    case kPhotometricCIELab:
    case kPhotometricICCLab: return SourceModel::kLab;
    case kPhotometricYCbCr:
      // The JPEG decoder gives RGB.
      if (ifd.IsBaselineJPEG()) return SourceModel::kRGB;
      ThrowDngError(kErrorUnsupportedColorMode, "YCbCr colour is not supported outside JPEG of 8-bit samples");
    case kPhotometricTransparencyMask:
      ThrowDngError(kErrorUnsupportedColorMode, "A transparency mask is not supported as a picture");
    case kPhotometricITULab: ThrowDngError(kErrorUnsupportedColorMode, "ITU L*a*b* colour is not supported");
    case kPhotometricCFA:
      ThrowDngError(kErrorUnsupportedColorMode, "A colour filter mosaic is not supported in a TIFF");
    case kPhotometricLogL: ThrowDngError(kErrorUnsupportedColorMode, "LogL colour is not supported");
    case kPhotometricLogLuv: ThrowDngError(kErrorUnsupportedColorMode, "LogLuv colour is not supported");
    case kPhotometricLinearRaw:
      ThrowDngError(kErrorUnsupportedColorMode, "Linear raw data are not supported in a TIFF");
    case kPhotometricDepth: ThrowDngError(kErrorUnsupportedColorMode, "A depth map is not supported as a picture");
    case kPhotometricSemanticMask:
      ThrowDngError(kErrorUnsupportedColorMode, "A semantic mask is not supported as a picture");
    // A value that names no colour mode is damage, not a mode that is not read.
    default: ThrowBadFormat("The picture's colour mode is not one that TIFF names");
  }
}

/// What the directory says of the coding of its pixel data is judged in a read without pixels too, and before the
/// colour mode, which a coding that is not read may not bear out: such a coding is refused by name, and strips or
/// tiles that the directory does not locate are damage.
void RequireReadableCoding(const dng_ifd& ifd) {
  if (ifd.fCompression == kCompressionOldJPEG) {
    ThrowDngError(kErrorUnsupportedCompression, "Old-style JPEG compression is not supported");
  }
  RequireLocatedTiles(ifd);
}

bool IsPalette(const dng_ifd& ifd) { return ifd.fPhotometricInterpretation == kPhotometricPalette; }
uint32_t ColorSamples(const dng_ifd& ifd, SourceModel model) { return IsPalette(ifd) ? 1 : ChannelsOf(model); }

/// What of the depth of the directory's samples the reader does not read; empty where it reads them.
std::string UnreadDepth(const dng_ifd& ifd) {
  if (std::string depths = UnreadSampleDepths(ifd); !depths.empty()) return depths;
  const uint32_t bits = ifd.fBitsPerSample[0];
  // Without the tag, TIFF's samples are of one bit.
  if (bits < 8) return std::to_string(ifd.fBitsPerSampleCount == 0 ? 1 : bits) + "-bit samples are not supported";
  if (IsPalette(ifd) && bits != 8) return "Palettes of " + std::to_string(bits) + "-bit indices are not supported";
  return {};
}

/// What the full read refuses in the directory's samples and their coding is judged in a read without pixels too, by
/// the same rules, and raises the same codes. A compression that is read at no depth is named before the depth, which
/// the compression may well explain (a fax is of 1-bit samples).
void RequireReadableSamples(const dng_ifd& ifd, SourceModel model, dng_stream& stream) {
  RequireFormat(ifd.fSamplesPerPixel >= ColorSamples(ifd, model), "Too few samples for the colour model");
  // Values that TIFF does not name are damage, not a depth or a layout that is not read.
  RequireFormat(ifd.fBitsPerSampleCount == 0 || ifd.fBitsPerSample[0] != 0, "The picture's samples are of 0 bits");
  if (const std::string depth = UnreadDepth(ifd); !depth.empty()) {
    const std::string compression = UnreadCompression(ifd.fCompression);
    ThrowDngError(kErrorUnsupportedBitDepth, compression.empty() ? depth : compression + " is not supported");
  }
  // A format of samples that the image reader reads in no coding is refused as a depth.
  const bool readFormat = ifd.IsFloatingPoint() || ifd.fSampleFormat[0] == kSampleFormatUnsigned;
  if (!readFormat) ThrowDngError(kErrorUnsupportedBitDepth, UnreadCoding(ifd));
  if (!ifd.CanRead()) ThrowDngError(kErrorUnsupportedCompression, UnreadCoding(ifd));
  RequireReadableLZW(ifd, stream);
  RequireDecodedJPEG(ifd, stream, JPEGContent::kPicture);
}

/// Empty when the tag is absent, or its value lies beyond the file.
std::vector<uint8_t> ReadTagBytes(dng_host& host, dng_stream& stream, const TagLocation& tag) {
  std::vector<uint8_t> bytes;
  TryOptionalStep(host, [&] {
    dng_sub_stream view = stream.SubStream(tag.fOffset, tag.fCount);
    bytes = view.GetBytes(tag.fCount);
  });
  return bytes;
}

zv_embedded_metadata ReadMetadata(dng_host& host, dng_stream& stream, const zv_shared& shared, const zv_ifd& ifd) {
  zv_embedded_metadata blocks = {.fExif = {},
                                 .fXMP = ReadTagBytes(host, stream, shared.fXMP),
                                 .fIPTC = ReadTagBytes(host, stream, shared.fIPTC),
                                 .fICCProfile = ReadTagBytes(host, stream, ifd.fICCProfile)};
  if (blocks.fIPTC.empty()) {
    const std::vector<uint8_t> resources = ReadTagBytes(host, stream, shared.fImageResources);
    const std::span iptc = FindImageResource(resources, kResourceIPTC);
    blocks.fIPTC.assign(iptc.begin(), iptc.end());
  }
  return blocks;
}

/// Brings the samples of the first directory, step by step, into a form that a linearizer takes.
class TIFFPixels {
 public:
  TIFFPixels(zv_host& host, dng_stream& stream, const zv_ifd& ifd)
      : fHost(host), fStream(stream), fIFD(ifd), fModel(ModelOf(fIFD)) {}

  void ReadInto(zv_negative& negative, std::span<const uint8_t> profile) {
    ReadSamples();
    if (fIFD.fBitsPerSample[0] != 8 * fImage->PixelSize() || fImage->PixelSize() > 2) ScaleTo16Bits();
    if (IsPalette()) LookUpPalette();
    if (fIFD.fPhotometricInterpretation == kPhotometricWhiteIsZero) Convert(1, AppendStage_InvertGray);
    if (fIFD.fPhotometricInterpretation == kPhotometricCIELab) FixLabSigns(fHost, fImage);
    if (fModel == SourceModel::kLab && fImage->PixelSize() == 1) Convert(3, AppendStage_Lab8toLab16);

    std::unique_ptr<dng_image> mask;
    if (HasAlpha() && fIFD.fExtraSamples[0] == kExtraSampleAssociatedAlpha) {
      mask = DeMultiplyTransparency(fHost, fImage, std::min(fIFD.fBitsPerSample[0], 16u), Matte::kBlack);
    }
    const PixelType type = fImage->GetPixelType();
    zv_picture_builder builder(fHost, fImage->Size(), MakeLinearizer(profile, negative),
                               HasAlpha() && !mask ? std::optional(type) : std::nullopt);
    builder.Put(*fImage);
    std::move(builder).Install(negative);
    if (mask) negative.SetTransparencyMask(std::move(mask));
  }

 private:
  bool IsPalette() const { return ::IsPalette(fIFD); }
  uint32_t ColorSamples() const { return ::ColorSamples(fIFD, fModel); }

  /// Other extra samples are masks of the editing program, and no part of the picture.
  bool HasAlpha() const {
    const uint32_t kind = fIFD.fExtraSamplesCount > 0 ? fIFD.fExtraSamples[0] : uint32_t{kExtraSampleUnspecified};
    const bool keepsExtraPlanes = fIFD.fPhotometricInterpretation == kPhotometricBlackIsZero ||
                                  fIFD.fPhotometricInterpretation == kPhotometricRGB || fModel == SourceModel::kCMYK;
    return keepsExtraPlanes && fIFD.fSamplesPerPixel > ColorSamples() &&
           (kind == kExtraSampleAssociatedAlpha || kind == kExtraSampleUnassociatedAlpha);
  }

  /// The samples' depth, format and coding were judged before (RequireReadableSamples).
  void ReadSamples() {
    const uint32_t bits = fIFD.fBitsPerSample[0];
    RequireRoomForImage(fIFD, fStream);

    fImage = MakeImage(fHost, fIFD.Bounds(), ColorSamples() + HasAlpha(), fIFD.GetPixelType());
    fIFD.ReadImage(fHost, fStream, *fImage);
    if (bits == 24 && !fIFD.IsFloatingPoint() && !fStream.BigEndian()) SwapTriples();
  }

  /// Unlike DNG, which packs them as bits, TIFF keeps samples of three bytes in the file's byte order.
  void SwapTriples() {
    ParallelForTiles(fHost, fImage->Bounds(), fImage->RepeatingTile(), [&](const dng_rect& area, uint32_t) {
      dng_pixel_buffer buffer;
      const auto samples = AllocatePixelBuffer(buffer, fHost.Allocator(), *fImage, area);
      fImage->Get(buffer);
      for (uint32_t& sample : samples->Span<uint32_t>()) sample = ByteSwap(sample) >> 8;
      fImage->Put(buffer);
    });
  }

  void ScaleTo16Bits() {
    // A float buffer receives an integer sample as a fraction of its type's range.
    const double whiteInFile = static_cast<double>((uint64_t{1} << fIFD.fBitsPerSample[0]) - 1);
    const auto gain = static_cast<float>(fIFD.IsFloatingPoint() ? 1 : fImage->PixelRange() / whiteInFile);

    auto scaled = MakeImage(fHost, fImage->Bounds(), fImage->Planes(), PixelType::kUint16);
    ParallelForTiles(fHost, scaled->Bounds(), scaled->RepeatingTile(), [&](const dng_rect& area, uint32_t) {
      const auto samples = fHost.Allocate(area.PixelCount() * fImage->Planes() * sizeof(float));
      dng_pixel_buffer buffer(area, 0, fImage->Planes(), PixelType::kFloat, PlanarConfiguration::kPlanar,
                              samples->Buffer());
      fImage->Get(buffer);
      for (float& sample : samples->Span<float>()) sample = Clamp01(sample * gain);
      scaled->Put(buffer);
    });
    fImage = std::move(scaled);
  }

  void LookUpPalette() {
    RequireFormat(fIFD.fColorMap.fCount == kPaletteSize && fIFD.fColorMap.fType == kTypeShort, "Bad palette");
    std::array<uint16_t, kPaletteSize> palette;
    dng_sub_stream view = fStream.SubStream(fIFD.fColorMap.fOffset, sizeof(palette));
    view.GetValues(std::span(palette));
    Convert(3, [&](zv_pipe& pipe) { AppendStage_ColorMap(pipe, palette); });
  }

  void Convert(uint32_t planes, auto appendStage) {
    auto converted = MakeImage(fHost, fImage->Bounds(), planes, PixelType::kUint16);
    zv_pipe pipe("ReadTIFF");
    AppendStage_GetImage(pipe, *fImage);
    appendStage(pipe);
    AppendStage_PutImage(pipe, *converted);
    pipe.PrepareAndRun(fHost, converted->Bounds());
    fImage = std::move(converted);
  }

  std::unique_ptr<zv_linearizer> MakeLinearizer(std::span<const uint8_t> profile, const zv_negative& negative) const {
    // Floating-point samples are linear light, unless a profile says otherwise.
    if (profile.empty() && fIFD.IsFloatingPoint() && ChannelsOf(fModel) < 4 && fModel != SourceModel::kLab) {
      const bool isGray = fModel == SourceModel::kGray;
      return ::MakeLinearizer(isGray ? dng_space_Gray_Linear::Get() : dng_space_sRGB_Linear::Get(), PixelType::kUint16);
    }
    return ChooseLinearizer(fHost, {fModel, fImage->GetPixelType()}, profile, negative.GetExif());
  }

  zv_host& fHost;
  dng_stream& fStream;
  const zv_ifd& fIFD;
  const SourceModel fModel;
  std::unique_ptr<dng_image> fImage;
};

/// Neither a reduced-resolution copy nor a transparency mask.
bool IsFullResolution(const dng_ifd& ifd) {
  constexpr uint32_t kReducedResolution = 1;
  constexpr uint32_t kMask = 4;
  return (ifd.fNewSubFileType & (kReducedResolution | kMask)) == 0;
}

/// The first directory, unless it holds a reduced-resolution copy, as a film scanner's thumbnail does, while the
/// picture itself lies in a sub-directory or a later directory: then the largest full-resolution image of the file.
const dng_ifd& PictureIFD(const zv_info& info) {
  const dng_ifd& first = *info.fIFD.front();
  if (IsFullResolution(first)) return first;
  const dng_ifd* largest = &first;
  uint64_t largestArea = 0;
  for (const dng_info::IFDList* list : {&info.fIFD, &info.fChainedIFD}) {
    for (const auto& ifd : *list) {
      const uint64_t area = uint64_t{ifd->fImageWidth} * ifd->fImageLength;
      if (IsFullResolution(*ifd) && area > largestArea) {
        largest = ifd.get();
        largestArea = area;
      }
    }
  }
  return *largest;
}

}  // namespace

std::unique_ptr<zv_negative> ReadTIFF(zv_host& host, dng_stream& stream, zv_info& info) {
  if (info.fFormat != FileFormat::kTIFF || info.IsCameraRaw() || info.Shared().IsDNG()) return nullptr;

  const auto& first = dynamic_cast<const zv_ifd&>(*info.fIFD.front());
  const auto& ifd = dynamic_cast<const zv_ifd&>(PictureIFD(info));
  auto negative = MakeNegativeFor(host, SourceKind::kTIFF, "image/tiff");
  // A directory that gives no picture is damaged before it is of a colour mode that is not read.
  const dng_point size = CheckedImageSize(ifd, stream);
  RequireReadableCoding(ifd);
  negative->SetRenderedPicture(size, NegativeChannelsOf(ModelOf(ifd)));
  negative->AdoptExif(info);
  SetOrientationFromTag(ifd.fOrientation != 0 ? ifd.fOrientation : first.fOrientation, *negative);
  zv_embedded_metadata metadata = ReadMetadata(host, stream, info.Shared(), ifd);
  if (metadata.fICCProfile.empty() && &ifd != &first)
    metadata.fICCProfile = ReadTagBytes(host, stream, first.fICCProfile);
  InstallMetadata(host, metadata, *negative);

  RequireReadableSamples(ifd, ModelOf(ifd), stream);
  if (host.NeedsImage()) TIFFPixels(host, stream, ifd).ReadInto(*negative, metadata.fICCProfile);
  return negative;
}
