#include "raw/dng/dng_reader.h"

#include <algorithm>
#include <array>

#include "foundation/core/errors.h"
#include "foundation/host/engine_host.h"
#include "negative/opcodes/stored_lists.h"
#include "negative/sensor/linearization_info.h"
#include "negative/tiff/read_image.h"
#include "raw/file_info.h"
#include "raw/pixel_shift.h"
#include "raw/previews.h"
#include "raw/reader_steps.h"
#include "raw/vendor_reader.h"

namespace {

using Sizes = zv_preview_choice::Sizes;

bool IsValidImage(const zv_info& info, uint32_t index) {
  return info.fIFD[index]->IsValidDNG(*info.fShared,
                                      index == 0 ? uint32_t{kParentIFD0} : kParentFirstSubIFD + index - 1);
}

/// The index of the best of the valid directories that pass the test.
std::optional<uint32_t> ChooseImage(const zv_host& host, const zv_info& info, Sizes sizes, auto test) {
  zv_preview_choice choice(host, sizes);
  for (uint32_t index = 0; index < info.fIFD.size(); ++index) {
    const dng_ifd& ifd = *info.fIFD[index];
    if (test(ifd) && IsValidImage(info, index)) choice.Add(index, std::max(ifd.fImageWidth, ifd.fImageLength));
  }
  return choice.Best();
}

bool ReadRenderedPreview(zv_host& host, dng_stream& stream, const zv_info& info, zv_negative& negative) {
  const auto best = ChooseImage(host, info, Sizes::kAsGiven, [&](const dng_ifd& ifd) {
    return ifd.fNewSubFileType == kSubFilePreview && ifd.fPhotometricInterpretation != kPhotometricLinearRaw &&
           ifd.IsBaselineJPEG();
  });
  return best && ReadEmbeddedPreview(host, negative, stream, *info.fIFD[*best]);
}

/// Whether it is a smaller copy of the raw data, made in the way that the negative would make its own: one that carries
/// the version `cacheVersion`, or none.
bool IsReducedRaw(const dng_ifd& ifd, uint32_t cacheVersion) {
  const dng_preview_record& record = ifd.fPreviewInfo;
  return ifd.fNewSubFileType == kSubFilePreview && ifd.fPhotometricInterpretation == kPhotometricLinearRaw &&
         (record.fCacheVersion == 0 || record.fCacheVersion == cacheVersion);
}

/// The version that a reduced raw must carry to stand in for the main image, as a read of the pixels counts it: a
/// transparency mask is one more step applied.
uint32_t ReducedRawVersion(const zv_negative& negative) {
  return negative.Facts().fPreviewCacheVersion + (negative.Facts().fSourceHasMask ? 1 : 0);
}

/// The reduced raw that the pixels are read from in place of the main image, if the host would rather have one.
std::optional<uint32_t> ChooseReducedRaw(const zv_host& host, const zv_info& info, uint32_t cacheVersion) {
  if (!host.ForPreview() || host.PreferredSize() == 0) return std::nullopt;
  return ChooseImage(host, info, Sizes::kScaledByCropFactor,
                     [&](const dng_ifd& ifd) { return IsReducedRaw(ifd, cacheVersion); });
}

int32_t FindPreviewMask(const zv_info& info, const dng_ifd& image) {
  for (uint32_t index = 0; index < info.fIFD.size(); ++index) {
    const dng_ifd& ifd = *info.fIFD[index];
    if (ifd.fNewSubFileType == kSubFilePreviewMask && IsValidImage(info, index) && ifd.Bounds() == image.Bounds()) {
      return static_cast<int32_t>(index);
    }
  }
  return dng_info::kNoIndex;
}

/// Makes a reduced raw the file's main image, if the host would rather have one.
bool SelectReducedRaw(zv_host& host, dng_stream& stream, zv_info& info, zv_negative& negative) {
  const uint32_t version = negative.Facts().fPreviewCacheVersion;
  for (uint32_t index = 0; index < info.fIFD.size(); ++index) {
    negative.Facts().fHasReducedRaw |= IsReducedRaw(*info.fIFD[index], version) && IsValidImage(info, index);
  }
  const auto best = ChooseReducedRaw(host, info, version);
  if (!best) return false;

  const dng_ifd& reduced = *info.fIFD[*best];
  info.fMainIndex = static_cast<int32_t>(*best);
  info.fMaskIndex = FindPreviewMask(info, reduced);
  DescribeReducedRaw(negative, CheckedImageSize(reduced, stream));
  negative.NeedLinearizationInfo().Parse(host, stream, info);
  return true;
}

constexpr size_t kFrames = 4;
using FrameDirectories = std::array<const dng_ifd*, kFrames>;

/// Where a red sample of the main image lies in its pattern, which starts at the active area: the mosaic must be of
/// red, green and blue in two rows and two columns, green on a diagonal, as a pixel shift moves it.
dng_point RedInPattern(const dng_ifd& main) {
  constexpr const char* kNotBayer = "The frames of the pixel shift are not a mosaic of red, green and blue";
  RequireFormat(main.fCFARepeatPatternRows == 2 && main.fCFARepeatPatternCols == 2, kNotBayer);
  const auto colour = [&](uint32_t row, uint32_t col) {
    const uint8_t plane = main.fCFAPattern[row][col];
    return plane < main.fCFAPlaneColor.size() ? main.fCFAPlaneColor[plane] : uint8_t{kColorKeyNone};
  };
  const bool greenFirst = colour(0, 0) == kColorKeyGreen;
  const uint32_t other = greenFirst ? 1 : 0;  // The column of the red or blue sample of the first row.
  RequireFormat(colour(0, other ^ 1) == kColorKeyGreen && colour(1, other) == kColorKeyGreen, kNotBayer);
  const uint8_t first = colour(0, other);
  const uint8_t second = colour(1, other ^ 1);
  RequireFormat(
      (first == kColorKeyRed && second == kColorKeyBlue) || (first == kColorKeyBlue && second == kColorKeyRed),
      kNotBayer);
  return first == kColorKeyRed ? dng_point(0, int32_t(other)) : dng_point(1, int32_t(other ^ 1));
}

/// Raises where the pixels of a frame would not be read, as the read of them would: in a read without pixels too.
void RequireReadableFrame(const dng_ifd& ifd, dng_stream& stream) {
  CheckedImageSize(ifd, stream);
  RequireLocatedTiles(ifd);
  CheckedRawSize(ifd, stream);
  RequireImageWithin(stream, ifd);
  RequireDecodedCompression(ifd);
  if (!ifd.CanRead()) ThrowDngError(kErrorUnsupportedCompression, UnreadCoding(ifd));
  RequireDecodedJPEG(ifd, stream);
}

/// A camera that writes the four frames of a pixel shift into one DNG puts the first in the main image and each of the
/// others in the first sub-directory of the directories that follow the first. Their directories, or none where the
/// file lacks those sub-directories, which leaves it an ordinary DNG. Raises kErrorBadFormat for a main image that is
/// not a mosaic of red, green and blue of at most 16 bits, and for frames not of its kind, size and depth; and, for
/// each frame, what the read of its pixels would raise.
std::optional<FrameDirectories> FindPixelShift(const zv_info& info, dng_stream& stream) {
  if (!static_cast<const zv_shared&>(*info.fShared).fPentax.fPixelShift) return std::nullopt;
  if (info.fChainedSubIFD.size() < kFrames - 1) return std::nullopt;
  FrameDirectories ifds{&info.MainIFD()};
  for (size_t f = 1; f < kFrames; ++f) {
    const dng_info::IFDList& list = info.fChainedSubIFD[f - 1];
    if (list.empty()) return std::nullopt;
    ifds[f] = list.front().get();
  }
  const dng_ifd& main = *ifds[0];
  RequireFormat(main.fSamplesPerPixel == 1 && main.fPhotometricInterpretation == kPhotometricCFA &&
                    !main.IsFloatingPoint() && main.fBitsPerSample[0] <= 16,
                "The pixel shift is not a mosaic of at most 16 bits");
  RedInPattern(main);
  for (const dng_ifd* ifd : ifds) {
    RequireFormat(ifd->fSamplesPerPixel == main.fSamplesPerPixel &&
                      ifd->fPhotometricInterpretation == main.fPhotometricInterpretation &&
                      ifd->fSampleFormat[0] == main.fSampleFormat[0] &&
                      ifd->fBitsPerSample[0] == main.fBitsPerSample[0],
                  "A frame of the pixel shift is not of the main image's kind and depth");
    RequireFormat(ifd->fImageWidth == main.fImageWidth && ifd->fImageLength == main.fImageLength,
                  "Pixel-shift frames of unequal sizes");
    RequireReadableFrame(*ifd, stream);
  }
  return ifds;
}

/// The mean of the black levels that the main image's pattern repeats.
double MeanBlackLevel(const dng_linearization_info& linearization) {
  double sum = 0;
  for (uint32_t row = 0; row < linearization.fBlackLevelRepeatRows; ++row) {
    for (uint32_t col = 0; col < linearization.fBlackLevelRepeatCols; ++col)
      sum += linearization.fBlackLevel[row][col][0];
  }
  return sum / (linearization.fBlackLevelRepeatRows * linearization.fBlackLevelRepeatCols);
}

/// A frame as the merged picture's stage 2 will hold it: the main image's opcode list 1 runs on it as it is stored, its
/// active area is linearised by the negative's levels, then list 2 runs on it.
std::unique_ptr<dng_image> ReadFrame(zv_host& host, dng_stream& stream, const dng_ifd& ifd, zv_negative& negative) {
  std::unique_ptr<dng_image> stored = MakeStage1Image(host, CheckedRawSize(ifd, stream));
  ReadImageWithin(host, stream, ifd, *stored);
  host.ApplyOpcodeList(negative.OpcodeList1(), negative, stored);
  dng_linearization_info& levels = negative.NeedLinearizationInfo();
  auto frame = host.Make_dng_image(dng_rect(levels.fActiveArea.Size()), 1, PixelType::kUint16);
  levels.Linearize(host, negative, *stored, *frame);
  stored.reset();
  host.ApplyOpcodeList(negative.OpcodeList2(), negative, frame);
  return frame;
}

/// Merges the frames into the negative's stage-1 image of red, green and blue. The main image's opcode lists 1 and 2
/// were written for one mosaic frame, so they run on each frame, and list 3 on the merged picture.
void ReadPixelShiftDNG(zv_host& host, dng_stream& stream, const FrameDirectories& ifds, zv_negative& negative) {
  ReadOpcodeLists(host, stream, *ifds[0], negative);
  // Each merged colour comes from one of the frames' filter positions: all planes share the main image's levels.
  dng_linearization_info& levels = negative.NeedLinearizationInfo();
  negative.SetBlackLevel(MeanBlackLevel(levels));
  negative.SetWhiteLevel(negative.WhiteLevel(0));
  // The merged picture is no mosaic, so the frames are linearised as one that is not: black at 0, none kept below it.
  negative.ClearMosaicInfo();
  std::array<std::unique_ptr<dng_image>, kFrames> frames;
  for (size_t f = 0; f < kFrames; ++f) frames[f] = ReadFrame(host, stream, *ifds[f], negative);
  negative.OpcodeList1().Clear();
  negative.OpcodeList2().Clear();
  AdoptPixelShift(host, negative, frames, RedInPattern(*ifds[0]));
  negative.ClearMosaicInfo();

  // The merged picture is linear already, and of the active area alone.
  levels.fActiveArea = negative.Stage1Image()->Bounds();
  levels.fMaskedAreas.clear();
  levels.fLinearizationTable.clear();
  levels.fBlackDeltaH.clear();
  levels.fBlackDeltaV.clear();
  negative.SetBlackLevel(0);
  negative.SetWhiteLevel(UINT16_MAX);
}

void ReadPixels(zv_host& host, dng_stream& stream, zv_info& info, zv_negative& negative) {
  if (negative.Facts().fSourceHasMask) ++negative.Facts().fPreviewCacheVersion;
  const bool reduced = SelectReducedRaw(host, stream, info, negative);
  // The directory that is read, the main image or the reduced raw that stands in for it, is refused by its coding
  // before any of it is decoded, as a read without pixels refuses the main image, and whether or not it is cached.
  RequireDecodedJPEG(info.MainIFD(), stream);
  if (!reduced && host.ReadRawCache(negative)) return;
  // A reduced raw that stands in for the main image is one picture, not the frames of a pixel shift.
  const std::optional<FrameDirectories> pixelShift = reduced ? std::nullopt : FindPixelShift(info, stream);
  if (pixelShift) {
    ReadPixelShiftDNG(host, stream, *pixelShift, negative);
  } else {
    negative.ReadStage1Image(host, stream, info);
  }
  negative.ReadTransparencyMask(host, stream, info);
}

}  // namespace

std::unique_ptr<zv_negative> ReadDNG(zv_host& host, dng_stream& stream, zv_info& info) {
  if (!info.fShared || !info.fShared->IsDNG()) return nullptr;
  // The size comes first, since one that is absurd also fails the other checks.
  if (info.fMainIndex != dng_info::kNoIndex) CheckedImageSize(info.MainIFD(), stream);
  if (!info.IsValidDNG()) return nullptr;
  if (info.fMaskIndex != dng_info::kNoIndex) CheckedImageSize(*info.fIFD[info.fMaskIndex], stream);

  auto negative = zv_negative::Make(host);
  negative->Metadata().SetSourceMIME("image/dng");
  negative->Parse(host, stream, info);
  negative->Facts().fSourceBitDepth = info.MainIFD().fBitsPerSample[0];
  negative->Facts().fSourceHasMask = info.fMaskIndex != dng_info::kNoIndex;

  if (host.fReadPreviews && ReadRenderedPreview(host, stream, info, *negative)) return negative;
  if (host.NeedsImage()) {
    ReadPixels(host, stream, info, *negative);
  } else {
    // The directories that a read of the pixels would read: the reduced raw that stands in for the main image, or the
    // main image and the frames of a pixel shift.
    const std::optional<uint32_t> reduced = ChooseReducedRaw(host, info, ReducedRawVersion(*negative));
    const dng_ifd& read = reduced ? *info.fIFD[*reduced] : info.MainIFD();
    if (reduced) CheckedImageSize(read, stream);
    RequireDecodedCompression(read);
    RequireDecodedJPEG(read, stream);
    if (!reduced) FindPixelShift(info, stream);
  }
  return negative;
}
