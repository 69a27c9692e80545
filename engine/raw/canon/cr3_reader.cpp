#include "raw/canon/cr3_reader.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "foundation/core/errors.h"
#include "foundation/host/engine_host.h"
#include "foundation/host/parallel_for.h"
#include "foundation/image/image.h"
#include "foundation/image/pixel_buffer.h"
#include "foundation/streams/stream.h"
#include "negative/tiff/engine_shared.h"
#include "raw/band_writer.h"
#include "raw/canon/crx/codec.h"
#include "raw/canon/exposure.h"
#include "raw/canon/white_shift.h"
#include "raw/file_info.h"
#include "raw/vendor_reader.h"

namespace {

constexpr const char* kMIME = "image/x-canon-cr3";
constexpr const char* kDecodeError = "xlase decode error";

void RequireDecoded(int32_t result) {
  if (result < 0) ThrowDngError(kErrorBadFormat, kDecodeError);
}

/// The codec object, made and destroyed through the table that the codec fills.
class zv_xlase_decoder {
 public:
  zv_xlase_decoder() : fObject(nullptr, Destroy{}) {
    RequireDecoded(xlase::CreateObject(&fTable));
    xlase::IXlase* object = nullptr;
    RequireDecoded(fTable.create(&object));
    fObject = {object, Destroy{fTable.destroy}};
  }

  xlase::IXlase& Object() { return *fObject; }

 private:
  struct Destroy {
    int32_t (*fDestroy)(xlase::IXlase*) = nullptr;
    void operator()(xlase::IXlase* object) const {
      if (fDestroy != nullptr) fDestroy(object);
    }
  };

  xlase::XlaseFunctionTable fTable;
  std::unique_ptr<xlase::IXlase, Destroy> fObject;
};

/// Destroys the handle when the decode leaves, on every path.
struct XlaseHandleReleaser {
  xlase::IXlaseDecoder& fDecoder;
  xlase::XlaseHandle fHandle;
  ~XlaseHandleReleaser() { fDecoder.DestroyHandle(fHandle); }
};

xlase::XlaseHeader HeaderFrom(const zv_cr3_values& cr3) {
  const auto& v = cr3.fStream;
  return {v[0], v[1], v[2], v[3], v[4], v[5], v[6], v[7], v[8], v[9], v[10], v[11], v[12]};
}

/// The planes of a four-plane stream are red, green, green and blue, and its layout places them in the 2 x 2 cell
/// (see GetDecodeData): the mosaic's phase, as SetBayerMosaic takes it, by layout.
constexpr std::array<uint32_t, 4> kPhaseOfLayout = {1, 0, 3, 2};

/// The camera's blacks, of its colours in the order red, green, green, blue, and its white, where the maker note
/// gives levels that fit the samples' range; else black 0 and the range's top.
void SetLevels(zv_negative& negative, const xlase::XlaseHeader& header, const zv_canon_values& canon) {
  const uint32_t top = (uint32_t{1} << header.bitsPerSample) - 1;
  const auto& b = canon.fBlackLevels;
  const uint16_t highest = *std::ranges::max_element(b);
  const bool fits = canon.fWhiteLevel > highest && canon.fWhiteLevel <= top;
  negative.SetWhiteLevel(fits ? canon.fWhiteLevel : top);
  if (!fits) return;
  const auto layout = static_cast<uint32_t>(header.cfaLayout) & 3;
  negative.SetQuadBlacks(b[0 ^ layout], b[1 ^ layout], b[2 ^ layout], b[3 ^ layout]);
}

}  // namespace

std::unique_ptr<dng_image> DecodeXlaseImage(xlase::IXlase& codec, zv_host& host, dng_stream& stream,
                                            const xlase::XlaseHeader& header, uint64_t offset, uint64_t byteCount) {
  RequireFormat(byteCount > 0, "The file gives its raw data no bytes");
  const uint64_t length = stream.Length();
  RequireFormat(offset <= length && byteCount <= length - offset, "The file ends before its raw data");

  xlase::IXlaseDecoder* decoder = codec.GetDecoder();
  if (decoder == nullptr) ThrowDngError(kErrorProgram, "The raw decoder could not be made");
  // The coded bytes outlive the handle, which points into them.
  std::unique_ptr<dng_memory_block> data;
  xlase::XlaseHandle handle = nullptr;
  RequireDecoded(decoder->CreateHandle(&header, &handle));
  if (handle == nullptr) ThrowDngError(kErrorProgram, "The raw decoder could not take the image");
  const XlaseHandleReleaser releaser{*decoder, handle};

  uint32_t planeWidth = 0;
  uint32_t planeHeight = 0;
  uint32_t tiles = 0;
  RequireDecoded(decoder->GetImageSize(handle, 0, &planeWidth, &planeHeight));
  RequireDecoded(decoder->GetTileCount(handle, &tiles));
  const dng_point size = CheckedRawSize(static_cast<uint32_t>(header.height), static_cast<uint32_t>(header.width));

  data = host.Allocate(byteCount);
  stream.SubStream(offset, byteCount).Get(data->Buffer(), byteCount);
  RequireDecoded(decoder->SetInputData(handle, data->Buffer(), byteCount));
  RequireDecoded(decoder->PrepareOutput(handle, 0));

  const auto planes = static_cast<uint32_t>(header.planeCount);
  ParallelFor(host, tiles * planes,
              [&](uint32_t i, uint32_t) { RequireDecoded(decoder->DecodeTilePlane(handle, i / planes, i % planes)); });

  auto image = MakeStage1Image(host, size);
  // Each plane row gives two rows of the image; a stream that does not is refused by GetDecodeData's size check.
  RequireFormat(uint64_t{planeHeight} * 2 <= uint64_t(size.v), "Plane rows outside the image");
  const uint64_t rowBytes = uint64_t{static_cast<uint32_t>(size.h)} * sizeof(uint16_t);
  const dng_rect planeRows(0, 0, static_cast<int32_t>(planeHeight), 1);
  ParallelForRows(host, planeRows, [&](const dng_rect& piece, uint32_t) {
    // The piece's rows of the image begin on an even row, and so does each of their bands.
    const BandLayout layout{.fArea = dng_rect(2 * piece.t, 0, 2 * piece.b, size.h)};
    PutBands(host, *image, layout, [&](const dng_rect& band, dng_pixel_buffer& pixels) {
      const auto count = static_cast<uint32_t>(band.H() / 2);
      auto* bytes = reinterpret_cast<uint8_t*>(pixels.Pixel<uint16_t>(band.t, 0));
      RequireDecoded(
          decoder->GetDecodeData(handle, static_cast<uint32_t>(band.t / 2), count, bytes, 2 * count * rowBytes));
    });
  });
  return image;
}

std::unique_ptr<zv_negative> ReadCanonCR3(zv_host& host, dng_stream& stream, zv_info& info) {
  if (info.fMagic != kMagicCanonCR3) return nullptr;
  const zv_cr3_values& cr3 = info.fCR3;
  if (!cr3.fHasImage) {
    info.RequireSoundContainer();
    ThrowDngError(kErrorUnsupportedRawFormat, "The CR3 file holds no CRX image");
  }
  const xlase::XlaseHeader header = HeaderFrom(cr3);
  const dng_point size = CheckedRawSize(static_cast<uint32_t>(header.height), static_cast<uint32_t>(header.width));

  // Every camera that writes CR3 files names itself in them: one that names none, or not in ASCII, has lost it.
  info.RequireCameraName();
  auto& shared = static_cast<zv_shared&>(*info.fShared);
  const zv_canon_values& canon = shared.fCanon;
  auto negative = MakeRawNegative(host, info, kMIME, shared.fCameraCode);
  if (!SetDefaultCropFromSensorInfo(*negative, shared, dng_rect(size))) {
    negative->SetDefaultCropSize(static_cast<uint32_t>(size.h), static_cast<uint32_t>(size.v));
  }
  ApplyAspectCropToDefaultCrop(*negative, canon, size);
  RequireCropWithin(*negative, size);
  SetBaseOrientation(*negative, info);
  if (!host.NeedsImage()) return negative;

  if (shared.fAsShotNeutral.NotEmpty()) {
    ApplyCanonWhiteShift(*negative, shared, canon.fShiftBlueAmber, canon.fShiftGreenMagenta);
  }
  if (!NeedsRawPixels(host, *negative)) return negative;

  zv_xlase_decoder codec;
  auto image = DecodeXlaseImage(codec.Object(), host, stream, header, cr3.fDataOffset, cr3.fDataSize);
  negative->AdoptStage1Image(std::move(image));
  SetLevels(*negative, header, canon);
  negative->SetBayerMosaic(kPhaseOfLayout[static_cast<uint32_t>(header.cfaLayout) & 3]);
  return negative;
}
