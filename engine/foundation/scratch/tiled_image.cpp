/*
 * Presents a stored grid of tiles as a picture that can be trimmed, turned and mirrored without
 * moving a sample. fBounds, fOrigin and fOrientation describe the view, and areas pass through
 * ImageToStoredArea before they reach the tile list. Whatever changes the view must then call
 * UpdateRepeatingTile, since AlignAreaToTiles relies on its result. Plain copies use the same tile
 * list, while Clone makes a list of its own that shares tiles until one side writes.
 */
#include "foundation/scratch/tiled_image.h"

#include <cstring>
#include <utility>

#include "foundation/core/tile_iterator.h"
#include "foundation/host/config.h"
#include "foundation/scratch/tile_list.h"

namespace {

/// The last line at or before `position` of the grid with this pitch that passes through `anchor`.
int64_t GridLineAtOrBefore(int64_t position, int64_t anchor, int64_t pitch) {
  // The remainder takes the sign of the dividend, so positions before the anchor need a
  // correction: -5 with anchor 0 and pitch 32 leaves -5, becomes 27, and gives -32.
  const int64_t beyond = (position - anchor) % pitch;
  return position - (beyond < 0 ? beyond + pitch : beyond);
}

// Callers compute edges in 64 bits, and one that does not fit 32 bits fails here instead of
// wrapping around.
dng_rect CheckedRect(int64_t top, int64_t left, int64_t bottom, int64_t right) {
  const auto narrow = [](int64_t edge) {
    Require(std::in_range<int32_t>(edge), "An area is out of range");
    return static_cast<int32_t>(edge);
  };
  return {narrow(top), narrow(left), narrow(bottom), narrow(right)};
}

std::shared_ptr<zv_tile_list> MakeTiles(const dng_image& image) {
  const bool tooLarge =
      std::cmp_greater((image.Bounds().PixelCount() + 1) / 2, EngineConfigOrDefaults().fMaxImagePixels);
  RequireFormat(!tooLarge, "The picture has more pixels than the engine holds");
  return std::make_shared<zv_tile_list>(image.Size(), image.Planes(), image.PixelSize());
}

// The result is kept by the image, so the destructor subtracts the same amount even after Trim or
// Rotate has changed the bounds.
int64_t CountBytesOf(const dng_image& image) {
  const auto bytes = static_cast<int64_t>(image.Bounds().PixelCount() * image.Planes() * image.PixelSize());
  zv_memory_stats::fImageBytes += bytes;
  return bytes;
}

/// The bit pattern that copying a sample into a buffer of another type gives.
uint32_t ConvertSample(uint32_t sample, PixelType from, PixelType to) {
  if (from == to) return sample;
  const dng_rect pixel(0, 0, 1, 1);
  // Two doubles, one for each buffer, give room and alignment for samples of up to 8 bytes.
  dng_memory_data bytes(2, sizeof(double));
  dng_pixel_buffer src(pixel, 0, 1, from, PlanarConfiguration::kInterleaved, bytes.Buffer<double>());
  dng_pixel_buffer dst(pixel, 0, 1, to, PlanarConfiguration::kInterleaved, bytes.Buffer<double>() + 1);
  src.SetConstant(pixel, 0, 1, sample);
  dst.CopyArea(src, pixel, 0, 1);
  // Starts at zero because a narrower sample fills just some of the bytes.
  uint32_t converted = 0;
  std::memcpy(&converted, dst.fData, std::min<size_t>(dst.PixelSize(), sizeof converted));
  return converted;
}

}  // namespace

zv_image::zv_image(const dng_rect& bounds, uint32_t planes, PixelType pixelType, dng_memory_allocator& allocator)
    : dng_image(bounds, planes, pixelType), fAllocator(allocator), fTiles(MakeTiles(*this)) {
  UpdateRepeatingTile();
  fByteCount = CountBytesOf(*this);
}

// Both images use one list, so what is written through either shows in both, though each has its
// own bounds and orientation.
zv_image::zv_image(const zv_image& other) : zv_image(other, other.fTiles) {}

zv_image::zv_image(const zv_image& view, std::shared_ptr<zv_tile_list> tiles)
    : dng_image(view.fBounds, view.fPlanes, view.fPixelType),
      fAllocator(view.fAllocator),
      fOrigin(view.fOrigin),
      fOrientation(view.fOrientation),
      fRepeatingTile(view.fRepeatingTile),
      fTiles(std::move(tiles)),
      fByteCount(CountBytesOf(*this)) {}

zv_image::~zv_image() { zv_memory_stats::fImageBytes -= fByteCount; }

std::unique_ptr<dng_image> zv_image::Clone() const {
  return std::unique_ptr<dng_image>(new zv_image(*this, std::make_shared<zv_tile_list>(*fTiles)));
}

// The size of the visible part along the stored axes, not of the whole stored picture.
dng_point zv_image::StoredSize() const { return fOrientation.FlipD() ? Transpose(Size()) : Size(); }

// Mirrors within the visible part: with a height of 100, rows 10 to 30 become 70 to 90. Doing it
// twice restores the area, so both directions of conversion use it.
dng_rect zv_image::Mirrored(const dng_rect& area) const {
  const int64_t height = StoredSize().v;
  const int64_t width = StoredSize().h;
  dng_rect result = area;
  if (fOrientation.FlipV()) result = CheckedRect(height - result.b, result.l, height - result.t, result.r);
  if (fOrientation.FlipH()) result = CheckedRect(result.t, width - result.r, result.b, width - result.l);
  return result;
}

// Transposes, mirrors, then shifts. With bounds of 60 x 100 at (0, 0), FlipD, FlipV and an origin
// of (10, 20), rows 0 to 2 and columns 5 to 9 become rows 5 to 9, then 91 to 95, and finally 101
// to 105, in columns 20 to 22.
dng_rect zv_image::ImageToStoredArea(const dng_rect& area) const {
  const dng_rect local = area - fBounds.TL();
  return Mirrored(fOrientation.FlipD() ? Transpose(local) : local) + fOrigin;
}

// Undoes the steps of ImageToStoredArea in reverse order.
dng_rect zv_image::StoredToImageArea(const dng_rect& area) const {
  const dng_rect local = Mirrored(area - fOrigin);
  return (fOrientation.FlipD() ? Transpose(local) : local) + fBounds.TL();
}

void zv_image::UpdateRepeatingTile() {
  const dng_rect tile = StoredToImageArea(dng_rect(fTiles->TileSize()));
  // Mirroring puts the first stored tile at the far end, so it is moved back by whole tiles. With
  // 100 rows, tiles of 32 and FlipV it lies at 68 to 100, and the result starts at -28, which
  // keeps the lines at 4, 36 and 68.
  const int64_t top = tile.t > fBounds.t ? GridLineAtOrBefore(fBounds.t, tile.t, tile.H()) : tile.t;
  const int64_t left = tile.l > fBounds.l ? GridLineAtOrBefore(fBounds.l, tile.l, tile.W()) : tile.l;
  fRepeatingTile = CheckedRect(top, left, top + tile.H(), left + tile.W());
}

void zv_image::Trim(const dng_rect& area) {
  Require(area.NotEmpty() && fBounds.Contains(area), "Trim area outside the image");
  // Must be computed while fBounds still describes the old view. The samples outside the area stay
  // in the tiles.
  fOrigin = ImageToStoredArea(area).TL();
  fBounds = dng_rect(area.Size());
  UpdateRepeatingTile();
}

void zv_image::Rotate(const dng_orientation& orientation) {
  // The top-left corner stays put while the sides swap. fOrigin needs no change, because the same
  // stored samples remain visible.
  if (orientation.FlipD()) fBounds = dng_rect(Transpose(Size())) + fBounds.TL();
  fOrientation = fOrientation + orientation;
  UpdateRepeatingTile();
}

void zv_image::AcquireTileBuffer(dng_tile_buffer& buffer, const dng_rect& area, bool dirty) const {
  const dng_rect stored = ImageToStoredArea(area);
  // AcquireTile reads the pixel type to describe the tile.
  buffer.fPixelType = fPixelType;
  fTiles->AcquireTile(buffer, stored, dirty, fAllocator);

  const bool flipV = fOrientation.FlipV();
  const bool flipH = fOrientation.FlipH();
  // Points at the stored sample that the image shows at its top left: for stored rows 64 to 96 and
  // FlipV that is row 95. Address still needs the stored area and the unflipped steps, so this
  // precedes the changes below.
  buffer.fData = buffer.Address(flipV ? stored.b - 1 : stored.t, flipH ? stored.r - 1 : stored.l);
  if (flipV) buffer.fRowStep = -buffer.fRowStep;
  if (flipH) buffer.fColStep = -buffer.fColStep;
  // The flips belong to the stored axes, so the steps are swapped after their signs are set.
  if (fOrientation.FlipD()) std::swap(buffer.fRowStep, buffer.fColStep);
  buffer.fArea = area;
}

void zv_image::ReleaseTileBuffer(dng_tile_buffer& buffer) const { zv_tile_list::ReleaseTile(buffer); }

void zv_image::DoGet(dng_pixel_buffer& buffer) const {
  for (const dng_rect& tile : dng_tile_iterator(*this, buffer.fArea)) {
    const auto constant = fTiles->SameConstant(ImageToStoredArea(tile));
    // A constant tile is answered without being locked. Samples wider than 4 bytes do not fit
    // ConvertSample's result and take the copying path.
    if (constant && buffer.PixelSize() <= sizeof *constant) {
      buffer.SetConstant(tile, buffer.fPlane, buffer.fPlanes, ConvertSample(*constant, fPixelType, buffer.fPixelType));
    } else {
      buffer.CopyArea(dng_const_tile_buffer(*this, tile), tile, buffer.fPlane, buffer.fPlanes);
    }
  }
}

void zv_image::SetConstant(uint32_t value, const dng_rect& area) {
  for (const dng_rect& piece : dng_tile_iterator(*this, area)) {
    const dng_rect stored = ImageToStoredArea(piece);
    // Setting a whole tile would also overwrite samples beyond the piece, such as those trimmed
    // away, so partial pieces go through the base class.
    if (fTiles->IsWholeTile(stored)) {
      fTiles->SetConstant(value, stored);
    } else {
      dng_image::SetConstant(value, piece);
    }
  }
}

dng_rect zv_image::AlignAreaToTiles(const dng_rect& area, dng_point tilesPerCell) const {
  Require(tilesPerCell.v > 0 && tilesPerCell.h > 0);
  const int64_t height = int64_t{fRepeatingTile.H()} * tilesPerCell.v;
  const int64_t width = int64_t{fRepeatingTile.W()} * tilesPerCell.h;
  return CheckedRect(GridLineAtOrBefore(area.t, fRepeatingTile.t, height),
                     GridLineAtOrBefore(area.l, fRepeatingTile.l, width),
                     GridLineAtOrBefore(area.b + height - 1, fRepeatingTile.t, height),
                     GridLineAtOrBefore(area.r + width - 1, fRepeatingTile.l, width));
}

std::optional<uint32_t> zv_image::IsConstantArea(const dng_rect& area) const {
  // Tiles are judged whole, so a uniform area in a varied tile gives no value.
  return fTiles->SameConstant(ImageToStoredArea(area));
}

bool zv_image::AreaTilesReady(const dng_rect& area) const { return fTiles->AllPresent(ImageToStoredArea(area)); }

void zv_image::SetDiscardable(const dng_rect& area, bool discardable) const {
  fTiles->SetDiscardable(ImageToStoredArea(area), discardable);
}

void zv_image::SetAllDiscardable(bool discardable) const { fTiles->SetAllDiscardable(discardable); }

// Tiles that the area merely touches are emptied completely, including their samples outside it.
void zv_image::EmptyTiles(const dng_rect& area) const { fTiles->Empty(ImageToStoredArea(area)); }

zv_memory_usage zv_image::MemoryStats() const {
  // Images that use the same list each report all of its tiles.
  zv_memory_usage usage = fTiles->MemoryStats();
  return usage += {.fBookkeepingBytes = sizeof *this, .fImageCount = 1};
}
