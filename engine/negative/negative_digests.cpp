// The MD5 digests that tie a dng_negative to its raw data. DNG fixes the bytes that go into the stored ones.

#include <algorithm>
#include <utility>

#include "foundation/core/tile_iterator.h"
#include "foundation/host/host.h"
#include "foundation/host/parallel_for.h"
#include "foundation/image/image.h"
#include "foundation/streams/md5_stream.h"
#include "negative/codecs/tile_order.h"
#include "negative/jpeg_image.h"
#include "negative/negative.h"
#include "negative/sensor/linearization_info.h"
#include "negative/tiff/ifd.h"

namespace {

/// Reads tiles of an image, packed without gaps, into one block.
class TileBytes {
 public:
  // Keeps a reference to the image, which must outlive the reader. No tile passed to Read may have
  // more pixels than `tileSize`.
  TileBytes(const dng_image& image, dng_point tileSize, PixelType type, PlanarConfiguration layout)
      : fImage(image), fTileSize(tileSize), fType(type), fLayout(layout) {}

  // The span points into the reader's own block and the next call overwrites it, so each thread
  // needs its own reader and must use the bytes before reading again.
  std::span<const uint8_t> Read(const dng_rect& tile) {
    // Sized for a full tile whatever the tile asked for, so that only the first call allocates.
    fBytes.resize(ComputeBufferSize(fType, fTileSize, fImage.Planes(), RowPadding::kNone));
    dng_pixel_buffer buffer(tile, 0, fImage.Planes(), fType, fLayout, fBytes.data());
    fImage.Get(buffer);
    // Tiles at the right and bottom edges may be smaller, and bytes left from an earlier tile must
    // not be hashed. A tile of 256 rows by 44 columns with 3 planes of 16 bits yields 256 * 44 * 3
    // * 2 = 67584 bytes.
    return std::span(fBytes).first(tile.PixelCount() * fImage.Planes() * PixelSize(fType));
  }

 private:
  const dng_image& fImage;
  dng_point fTileSize;
  PixelType fType;
  PlanarConfiguration fLayout;
  std::vector<uint8_t> fBytes;
};

// Rows come first: an image of 100 rows by 5000 columns has tiles of 100 by 256.
dng_point DigestTileSize(const dng_image& image) {
  constexpr int32_t kTileSide = 256;
  return {std::min(image.Size().v, kTileSide), std::min(image.Size().h, kTileSide)};
}

// Hashes each tile separately, then combines the digests in tile order, so the result does not
// depend on which thread finishes first.
dng_fingerprint FindTiledDigest(dng_host& host, const dng_image& image, PixelType type) {
  const dng_point tileSize = DigestTileSize(image);
  const dng_tile_iterator tiles(tileSize, image.Bounds());

  std::vector<dng_fingerprint> digests(tiles.TileCount());
  std::vector readers(host.PerformAreaTaskThreads(), TileBytes(image, tileSize, type, PlanarConfiguration::kPlanar));
  ParallelFor(host, SafeCast<uint32_t>(digests.size()), [&](uint32_t index, uint32_t thread) {
    // Each index has its own slot, so the threads need no lock.
    digests[index] = FingerprintOf(readers[thread].Read(tiles.Tile(index)));
  });
  return CombineTileDigests(digests, nullptr);
}

/// Some early writers overwrote the first four bytes of the older digest.
bool IsKnownCorruption(const dng_fingerprint& stored, const dng_fingerprint& actual) {
  constexpr size_t kOverwritten = 4;
  // Either sign is enough: the other 12 of the 16 bytes agree, or the stored digest begins with
  // the bytes 8, 0, 0, 0.
  return std::equal(stored.data.begin() + kOverwritten, stored.data.end(), actual.data.begin() + kOverwritten) ||
         LoadLittleEndian<uint32_t>(stored.data.data()) == 8;
}

/// Replaces a digest by what `find` makes of it, and returns the old value. On failure the old value stays.
dng_fingerprint Refind(dng_fingerprint& digest, auto find) {
  // Emptied first because the Find methods return at once when their digest is already valid.
  const dng_fingerprint stored = std::exchange(digest, {});
  try {
    find();
  } catch (...) {
    digest = stored;
    throw;
  }
  return stored;
}

}  // namespace

// One running MD5 over full-width strips from top to bottom. The bytes must go in in that order,
// so this is not split among threads as the tiled digest is.
dng_fingerprint dng_negative::FindImageDigest(dng_host& host, const dng_image& image) {
  constexpr int32_t kStripRows = 16;
  const dng_point stripSize(kStripRows, image.Size().h);
  // 8-bit samples are hashed as 16-bit ones, so the bytes hashed do not depend on which of the two
  // sizes holds the same values.
  const PixelType type = image.GetPixelType() == PixelType::kUint8 ? PixelType::kUint16 : image.GetPixelType();

  TileBytes reader(image, stripSize, type, PlanarConfiguration::kInterleaved);
  dng_md5_printer printer;
  for (const dng_rect& strip : dng_tile_iterator(stripSize, image.Bounds())) {
    host.SniffForAbort();
    printer.Process(reader.Read(strip));
  }
  return printer.Result();
}

PixelType dng_negative::NewDigestPixelType(const dng_image& image) const {
  // Data behind so short a table is saved with 8 bits, and must have the same digest when it is read back.
  const size_t tableSize = fLinearizationInfo ? fLinearizationInfo->fLinearizationTable.size() : 0;
  // A table of 256 entries gives 8 bits; one of 257, an empty one or none leaves the image's own
  // type.
  const bool fitsByte = image.GetPixelType() == PixelType::kUint16 && tableSize >= 1 && tableSize <= 256;
  return fitsByte ? PixelType::kUint8 : image.GetPixelType();
}

std::optional<zv_area_function> dng_negative::TileDigester(dng_host& host, const dng_ifd& raw,
                                                           std::vector<dng_fingerprint>& digests) const {
  // Only a stored digest is worth taking at once; lossy data has its digest over the compressed bytes. Uncompressed
  // tiles may be read in bands, and planar ones a plane at a time.
  const dng_image& image = *fStage1Image;
  const bool chunky = raw.fPlanarConfiguration == PlanarConfiguration::kInterleaved || raw.fSamplesPerPixel == 1;
  const dng_point tileSize = DigestTileSize(image);
  // The shortcut needs the file's tiles to coincide with those of FindTiledDigest, each complete
  // with all its planes when it is decoded. Otherwise the digest is found later from the whole
  // image.
  if (!fNewRawImageDigest.IsValid() || raw.fCompression == kCompressionNone ||
      raw.fCompression == kCompressionLossyJPEG || !chunky || HasInterleavedRows(raw) ||
      image.Planes() != raw.fSamplesPerPixel || image.Bounds().TL() != dng_point() ||
      dng_point(raw.fTileLength, raw.fTileWidth) != tileSize) {
    return std::nullopt;
  }

  const dng_tile_iterator tiles(tileSize, image.Bounds());
  // All slots exist before decoding starts. The returned function keeps a reference to this vector
  // and to the stage-1 image, so both must outlive it, and the vector must not be resized
  // meanwhile.
  digests.assign(tiles.TileCount(), {});
  const uint32_t across = CeilDivide(image.Width(), tileSize.h);
  const TileBytes reader(image, tileSize, NewDigestPixelType(image), PlanarConfiguration::kPlanar);
  return [&digests, across, tileSize, readers = std::vector(host.PerformAreaTaskThreads(), reader)](
             const dng_rect& tile, uint32_t thread) mutable {
    // Tiles are numbered row by row. With a width of 600 there are 3 across, so the tile at row
    // 256, column 512 has index 256 / 256 * 3 + 512 / 256 = 5.
    const uint32_t index = tile.t / tileSize.v * across + tile.l / tileSize.h;
    digests.at(index) = FingerprintOf(readers.at(thread).Read(tile));
  };
}

void dng_negative::FindNewRawImageDigest(dng_host& host) const {
  if (fNewRawImageDigest.IsValid()) return;

  const dng_image& image = RawImage();
  const PixelType type = NewDigestPixelType(image);
  // The type is compared too, because it depends on the linearisation table as well as on the
  // image.
  const bool decoded = fDecodedDigest.fImage == &image && fDecodedDigest.fType == type;
  dng_fingerprint digest = decoded ? fDecodedDigest.fDigest : FindTiledDigest(host, image, type);

  if (const dng_image* mask = RawTransparencyMask()) {
    // The image's digest goes before the mask's; swapping them would change the result.
    digest = CombineTileDigests(std::array{digest, FindTiledDigest(host, *mask, mask->GetPixelType())}, nullptr);
  }
  fNewRawImageDigest = digest;
}

// Floating-point or masked data has no separate older digest: it takes the value of the new one,
// which is filled in on the way.
void dng_negative::FindRawImageDigest(dng_host& host) const {
  if (fRawImageDigest.IsValid()) return;
  if (RawImage().GetPixelType() == PixelType::kFloat || RawTransparencyMask()) {
    FindNewRawImageDigest(host);
    fRawImageDigest = fNewRawImageDigest;
  } else {
    fRawImageDigest = FindImageDigest(host, RawImage());
  }
}

void dng_negative::FindRawJPEGImageDigest(dng_host& host) const {
  if (fRawJPEGImageDigest.IsValid()) return;
  Require(fRawJPEGImage != nullptr, "No raw JPEG image");
  fRawJPEGImageDigest = fRawJPEGImage->FindDigest(host);
}

// Leaves the digest null when the original file's data is not held.
void dng_negative::FindOriginalRawFileDigest() const {
  if (fOriginalRawFileDigest.IsNull() && fOriginalRawFileData) {
    fOriginalRawFileDigest = FingerprintOf(fOriginalRawFileData->Span());
  }
}

// The unique id is not cleared here; RecomputeRawDataUniqueID renews it.
void dng_negative::ClearRawImageDigests() const {
  fRawImageDigest.Clear();
  fNewRawImageDigest.Clear();
  fRawJPEGImageDigest.Clear();
  fDecodedDigest = {};
}

// Checks the newer digest if there is one, else the older. A preview is not judged, since its
// pixels may differ from those that were digested.
void dng_negative::ValidateRawImageDigest(dng_host& host) {
  const bool useNew = fNewRawImageDigest.IsValid();
  dng_fingerprint& digest = useNew ? fNewRawImageDigest : fRawImageDigest;
  if (!fStage1Image || fIsPreview || digest.IsNull()) return;

  if (fRawJPEGImageDigest.IsValid() || fRawJPEGImage) {
    FindRawJPEGImageDigest(host);
    if (digest != fRawJPEGImageDigest) fIsDamaged = true;
    return;
  }
  // From here the member holds the digest of the actual pixels, even if the stored one differed.
  const dng_fingerprint stored =
      Refind(digest, [&] { useNew ? FindNewRawImageDigest(host) : FindRawImageDigest(host); });
  if (stored != digest && (useNew || !IsKnownCorruption(stored, digest))) fIsDamaged = true;
}

void dng_negative::ValidateOriginalRawFileDigest() {
  if (fOriginalRawFileDigest.IsNull() || !fOriginalRawFileData) return;
  if (fOriginalRawFileDigest != FingerprintOf(fOriginalRawFileData->Span())) fIsDamaged = true;
}

dng_fingerprint dng_negative::RawDataUniqueID() const {
  const std::lock_guard lock(fRawDataUniqueIDMutex);
  return fRawDataUniqueID;
}

void dng_negative::SetRawDataUniqueID(const dng_fingerprint& id) {
  const std::lock_guard lock(fRawDataUniqueIDMutex);
  fRawDataUniqueID = id;
}

void dng_negative::FindRawDataUniqueID(dng_host& host) const {
  // Held throughout, because the digests that go into the id are filled in on the way.
  const std::lock_guard lock(fRawDataUniqueIDMutex);
  // A thread that waited for the lock finds the id already made by another.
  if (fRawDataUniqueID.IsValid()) return;

  dng_md5_printer_stream stream;
  // The JPEG digest does not cover a mask, so masked data uses the new digest, which does.
  if (fRawJPEGImage && !RawTransparencyMask()) {
    FindRawJPEGImageDigest(host);
    stream.PutFingerprint(fRawJPEGImageDigest);
  } else {
    FindNewRawImageDigest(host);
    stream.PutFingerprint(fNewRawImageDigest);
  }

  stream.PutText(fModelName);
  for (const dng_urational& value : {fDefaultCropSizeH, fDefaultCropSizeV, fDefaultCropOriginH, fDefaultCropOriginV,
                                     fDefaultUserCropT, fDefaultUserCropL, fDefaultUserCropB, fDefaultUserCropR}) {
    // Numerator and denominator go in as they stand, so 1/1 and 100/100 give different ids.
    stream.Put_uint32(value.n);
    stream.Put_uint32(value.d);
  }
  for (const dng_opcode_list* list : {&fOpcodeList1, &fOpcodeList2, &fOpcodeList3}) list->FingerprintToStream(stream);
  fRawDataUniqueID = stream.Result();
}

// Forgets only the id. Image digests already held are used again, so after a change of pixels
// ClearRawImageDigests must come first. The lock is taken by each call in turn, as it cannot be
// taken twice by one thread.
void dng_negative::RecomputeRawDataUniqueID(dng_host& host) {
  SetRawDataUniqueID({});
  FindRawDataUniqueID(host);
}
