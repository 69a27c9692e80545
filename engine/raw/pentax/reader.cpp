#include "raw/pentax/reader.h"

#include <array>
#include <initializer_list>
#include <optional>

#include "foundation/host/engine_host.h"
#include "foundation/streams/stream.h"
#include "negative/profiles/camera_profile_id.h"
#include "negative/profiles/color_spec.h"
#include "negative/tiff/engine_ifd.h"
#include "negative/tiff/engine_shared.h"
#include "negative/tiff/read_image.h"
#include "raw/camera_data/pentax_bodies.h"
#include "raw/file_info.h"
#include "raw/kit/block_bytes.h"
#include "raw/pentax/compressed.h"
#include "raw/pixel_shift.h"
#include "raw/previews.h"
#include "raw/reader_steps.h"
#include "raw/vendor_reader.h"
#include "render/operations/statistics.h"
#include "settings/adjust/white_balance.h"

namespace {

constexpr const char* kMIME = "image/x-pentax-raw";
constexpr uint32_t kCompressionPentax = 65535;
constexpr uint32_t kCompressionPackBits = 32773;
constexpr size_t kFrames = 4;

/// The crop that the maker note gives as its left and top edges, width and height, or none where it has no entry of
/// it. An entry that cannot be read is damage, not a crop left out.
std::optional<dng_rect> CropArea(const zv_pentax_values& pentax) {
  RequireFormat(!pentax.fCropDamaged, "The maker note's crop is damaged");
  // Only the newer bodies record the crop: the older ones' maker notes lack the entry.
  if (!pentax.fCropArea) return std::nullopt;
  const auto& [left, top, width, height] = *pentax.fCropArea;
  const dng_rect crop(int32_t{top}, int32_t{left}, int32_t{top} + height, int32_t{left} + width);
  RequireFormat(crop.NotEmpty(), "The maker note gives an empty crop");
  return crop;
}

bool IsMosaic(const dng_ifd& ifd) {
  return ifd.fPhotometricInterpretation == kPhotometricCFA && ifd.fSamplesPerPixel == 1;
}

bool IsFrame(const dng_ifd& ifd, const std::optional<dng_rect>& crop) {
  return IsMosaic(ifd) && (!crop || (uint64_t(crop->r) <= ifd.fImageWidth && uint64_t(crop->b) <= ifd.fImageLength));
}

/// The sensor's area that holds the picture, for a raw of `width` x `height`.
dng_rect ActiveArea(const zv_pentax_body& body, int32_t height, int32_t width) {
  for (const PentaxArea& area : body.fActive) {
    if (area.fWidth != 0 && area.fWidth != uint32_t(width)) continue;
    return dng_rect(area.fTop, area.fLeft, area.fBottom != 0 ? area.fBottom : height - body.fBottomMargin,
                    area.fRight != 0 ? area.fRight : width);
  }
  return dng_rect(0, 0, height - body.fBottomMargin, width);
}

double BaselineExposure(const zv_pentax_body& body, bool dynamicRange, uint32_t iso) {
  double stops = body.fDynamicRangeStop && dynamicRange ? 1 : 0;
  for (const PentaxISOStep& step : body.fHighISO) {
    if (step.fFromISO != 0 && iso >= step.fFromISO) return stops + step.fStops;
  }
  return stops;
}

/// The maker note's JPEG, and the two directories after the first.
bool ReadPreview(zv_host& host, zv_negative& negative, dng_stream& stream, const zv_info& info,
                 const zv_shared& shared) {
  if (!host.fReadPreviews) return false;
  enum : uint32_t { kNote = 1, kFirstChained = 2, kSecondChained = 3 };
  const zv_preview_options fitting{.fScanForHeader = true, .fMustFitShape = true};
  const zv_preview_options scanning{.fScanForHeader = true};
  zv_preview_choice choice(host, zv_preview_choice::Sizes::kAsGiven);
  const zv_block& block = shared.fMakerNotePreview;
  const zv_ifd note = OneStrip(block);
  if (block.fOffset != 0 && block.fCount != 0) {
    choice.Add(kNote, ReadPreviewFromIFD(host, negative, stream, note, fitting));
  }
  std::array<std::optional<zv_ifd>, 2> chained;
  for (size_t i = 0; i < chained.size() && i < info.fChainedIFD.size(); ++i) {
    chained[i] = static_cast<const zv_ifd&>(*info.fChainedIFD[i]);
    choice.Add(kFirstChained + uint32_t(i),
               ReadPreviewFromIFD(host, negative, stream, *chained[i], i == 0 ? fitting : scanning));
  }
  switch (choice.Best().value_or(0)) {
    case kNote: return ReadEmbeddedPreview(host, negative, stream, note, fitting);
    case kFirstChained: return ReadEmbeddedPreview(host, negative, stream, *chained[0], fitting);
    case kSecondChained: return ReadEmbeddedPreview(host, negative, stream, *chained[1], scanning);
    default: return false;
  }
}

bool IsGrey(const dng_vector& neutral) {
  return neutral.Count() == 3 && neutral[1] != 0 && std::abs(neutral[0] / neutral[1] - 1) <= 0.001 &&
         std::abs(neutral[2] / neutral[1] - 1) <= 0.001;
}

/// These bodies record a grey neutral when their balance is already in the data: the balance of daylight then moves
/// into the analog balance.
void BalanceGreyNeutral(zv_negative& negative, const zv_shared& shared, const zv_pentax_body& body) {
  if (!body.fGreyNeutralIsBalanced || !IsGrey(shared.fAsShotNeutral)) return;
  const auto spec = negative.MakeColorSpec(dng_camera_profile_id{});
  spec->SetWhite(DefaultWhiteBalanceXY());
  const dng_vector white = spec->CameraWhite();
  dng_vector balance(white.Count());
  for (uint32_t i = 0; i < white.Count(); ++i) balance[i] = white[i] > 0 ? 1 / white[i] : 1;
  negative.SetAnalogBalance(balance);
  negative.Facts().fNeutralInAnalogBalance = true;
}

uint32_t WhiteLevel(zv_host& host, const zv_pentax_body& body, const zv_pentax_values& pentax, const dng_image& image) {
  const uint32_t recorded = pentax.fWhiteLevel;
  const auto belowOr = [&](uint32_t cap) { return recorded != 0 && recorded < cap ? recorded : cap; };
  switch (body.fWhite) {
    case PentaxWhite::kEstimated:
      return EstimateWhiteLevel(host, image, image.Bounds(),
                                {.fMinimum = 3950, .fMaximum = 4095, .fFraction = 0.005, .fMaximumDrop = 4095});
    case PentaxWhite::kRecordedBelow16315: return belowOr(16315);
    case PentaxWhite::kRecordedBelow4095: return belowOr(4095);
    case PentaxWhite::kRecordedOr16383: return recorded != 0 ? recorded : 16383;
    case PentaxWhite::k4095: break;
  }
  return 4095;
}

/// Decodes one frame through its directory, as the model stores it.
void ReadFrame(zv_host& host, dng_stream& stream, zv_ifd& ifd, const zv_pentax_body& body,
               const zv_pentax_values& pentax, dng_image& image) {
  if (ifd.fCompression == kCompressionPentax) {
    const BlockBytes codes(host, stream, ifd.fTileOffset[0], PentaxMostCodedBytes(image));
    ReadPentaxCompressed(host, codes.Bytes(), pentax.fHuffman, image, body.fBits);
    return;
  }
  if (ifd.fCompression == kCompressionPackBits) ifd.fCompression = kCompressionNone;
  if (body.fUncompressedIn16Bits) ifd.fBitsPerSample[0] = 16;
  if (body.fPacked12) {
    const BlockBytes data = DataUpTo(host, stream, ifd.fTileOffset[0], Packed12Bytes(image.Size(), 0));
    UnpackPacked12(host, data.Bytes(), image, 0, 0);
    return;
  }
  ReadImageWithin(host, stream, ifd, image);
}

/// The frames of a raw file of a Pentax body, one or the four of a pixel shift, as the decoders read them.
struct Frames {
  const zv_pentax_body* fBody;
  std::array<zv_ifd, kFrames> fFrames;
  size_t fCount;
  dng_point fSize;
  dng_rect fActive;
  dng_rect fCrop;
};

/// The frames of a raw file of one of the bodies, or nothing for another file. A picture that the camera finished is
/// left to the TIFF reader; raises kErrorBadFormat for a raw file of the camera's that does not fit it.
std::optional<Frames> RecognisePentax(const zv_info& info, dng_stream& stream) {
  if (info.fMagic != kMagicTIFF || !info.fShared || info.fIFD.empty()) return std::nullopt;
  const auto& shared = static_cast<const zv_shared&>(*info.fShared);
  const zv_pentax_body* body = FindPentaxBody(shared.fCameraCode);
  if (!body || !IsMosaic(*info.fIFD[0])) return std::nullopt;
  const zv_pentax_values& pentax = shared.fPentax;
  const std::optional<dng_rect> recorded = CropArea(pentax);
  const size_t count = pentax.fPixelShift ? kFrames : 1;
  RequireFormat(info.fIFD.size() >= count, "The file has lost frames of its pixel shift");
  for (size_t f = 0; f < count; ++f) RequireFormat(IsFrame(*info.fIFD[f], recorded), "Crop outside the image");
  std::array<zv_ifd, kFrames> frames;
  for (size_t f = 0; f < count; ++f) frames[f] = static_cast<const zv_ifd&>(*info.fIFD[f]);
  const dng_point size = CheckedRawSize(frames[0], stream);
  for (size_t f = 1; f < count; ++f) {
    RequireFormat(CheckedRawSize(frames[f], stream) == size, "Pixel-shift frames of unequal sizes");
  }
  const dng_rect active = ActiveArea(*body, size.v, size.h);
  // Where the maker note gives no crop, the picture is the whole active area.
  const dng_rect crop = recorded.value_or(active);
  RequireFormat(active.NotEmpty() && active.r <= size.h && active.b <= size.v && active.Contains(crop),
                "The raw data are smaller than the camera's frame");
  for (size_t f = 0; f < count; ++f) {
    if (body->fSamplesIn16Bits) frames[f].fBitsPerSample[0] = 16;
    if (body->fIgnoresCompressionTag) frames[f].fCompression = kCompressionNone;
  }
  return Frames{body, frames, count, size, active, crop};
}

/// The levels, and the one frame as the mosaic or the four of a pixel shift merged into three colours.
void AdoptFrames(zv_host& host, zv_negative& negative, const zv_pentax_values& pentax,
                 std::array<std::unique_ptr<dng_image>, kFrames>& images, const Frames& frames) {
  negative.SetActiveArea(frames.fActive);
  const auto& black = pentax.fBlackLevels;
  negative.SetQuadBlacks(black[0], black[1], black[2], black[3]);
  negative.SetWhiteLevel(WhiteLevel(host, *frames.fBody, pentax, *images[0]));
  if (!pentax.fPixelShift) {
    negative.AdoptStage1Image(std::move(images[0]));
    negative.SetBayerMosaic(frames.fBody->fPhase);
    return;
  }
  // The frames are mosaics of the body's phase, counted from the active area as a single frame's is.
  AdoptPixelShift(host, negative, images, frames.fActive.TL() + dng_negative::BayerRed(frames.fBody->fPhase));
}

}  // namespace

std::unique_ptr<zv_negative> ReadPentax(zv_host& host, dng_stream& stream, zv_info& info) {
  std::optional<Frames> frames = RecognisePentax(info, stream);
  if (!frames) return nullptr;
  auto& shared = static_cast<zv_shared&>(*info.fShared);
  const zv_pentax_body& body = *frames->fBody;
  const zv_pentax_values& pentax = shared.fPentax;
  const dng_rect& crop = frames->fCrop;
  const dng_rect& active = frames->fActive;

  auto negative = MakeRawNegative(host, info, kMIME, shared.fCameraCode);
  negative->SetDefaultCropOrigin(uint32_t(crop.l - active.l), uint32_t(crop.t - active.t));
  negative->SetDefaultCropSize(uint32_t(crop.W()), uint32_t(crop.H()));
  RequireCropWithin(*negative, active.Size());
  const uint32_t iso = negative->ExifRecord().fISOSpeedRatings[0];
  negative->SetBaselineExposure(BaselineExposure(body, pentax.fDynamicRange, iso));
  SetBaseOrientation(*negative, info);
  if (ReadPreview(host, *negative, stream, info, shared)) return negative;
  BalanceGreyNeutral(*negative, shared, body);
  if (!NeedsRawPixels(host, *negative)) return negative;

  std::array<std::unique_ptr<dng_image>, kFrames> images;
  for (size_t f = 0; f < frames->fCount; ++f) {
    images[f] = MakeStage1Image(host, frames->fSize);
    ReadFrame(host, stream, frames->fFrames[f], body, pentax, *images[f]);
  }
  AdoptFrames(host, *negative, pentax, images, *frames);
  return negative;
}
