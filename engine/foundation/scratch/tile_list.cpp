/*
 * Cuts a picture into a grid of scratch tiles and lends them out one at a time. The tile size is
 * chosen once, at construction, and the grid keeps its shape from then on, so indices and areas
 * convert by plain division. Copied lists share tiles, and TileToLend replaces a shared tile with
 * a private copy before it is written. Questions and changes that concern an area walk its tiles
 * through AllOf, under fMutex.
 */
#include "foundation/scratch/tile_list.h"

#include <algorithm>
#include <cmath>

#include "foundation/image/image.h"
#include "foundation/scratch/scratch.h"
#include "foundation/scratch/scratch_tile.h"

namespace {

// In bytes.
constexpr uint32_t kRowAlignment = 32;

/// In samples.
uint32_t PaddedWidth(uint32_t columns, uint32_t pixelSize) {
  // With 2-byte samples, 100 columns take 200 bytes, which round up to 224, or 112 samples. The
  // last division is exact for sizes of 1, 2 and 4 bytes, which divide 32.
  return SafeCeilDivide(SafeUnsignedMult(columns, pixelSize), kRowAlignment) * kRowAlignment / pixelSize;
}

// Halves rows and columns in turn, rows first: 256 x 256 with room for 20000 pixels becomes 128 x
// 256, then 128 x 128. maxPixels must be at least 1, or the loop would never end once both sides
// are 1.
dng_point HalvedToFit(dng_point size, uint32_t maxPixels) {
  for (bool rows = true; int64_t{size.v} * size.h > maxPixels; rows = !rows) {
    int32_t& side = rows ? size.v : size.h;
    side = std::max(1, side / 2);
  }
  return size;
}

/// Near-square tiles that divide the picture's shorter side evenly and use up the budget along the longer one.
dng_point FittedTileSize(dng_point size, uint32_t pixelSize, uint32_t maxPixels) {
  const uint32_t rows = size.v;
  const uint32_t columns = size.h;
  const auto side = static_cast<uint32_t>(std::sqrt(maxPixels) + 0.5);
  // Divides the length into as many parts as come nearest to `side`, but at least one. With a side
  // of 256, a length of 1000 gives 4 parts of 250, and a length of 100 stays whole.
  const auto evenShare = [side](uint32_t length) {
    return SafeCeilDivide(length, std::max(1u, (length + side / 2) / side));
  };

  uint32_t tileRows = 0;
  uint32_t tileColumns = 0;
  if (columns > rows) {
    tileRows = evenShare(rows);
    // Rounded down to whole 32-byte units, so that row padding does not exceed the budget. For
    // 65536 pixels of 2 bytes and 250 rows, 262 columns fit, and 524 bytes become 512, or 256
    // columns.
    tileColumns = pixelSize * (maxPixels / tileRows) / kRowAlignment * kRowAlignment / pixelSize;
  } else {
    // Here the width is rounded up first and the rows are fitted to the padded width, so the
    // padding is paid for in rows.
    tileColumns = PaddedWidth(evenShare(columns), pixelSize);
    tileRows = maxPixels / tileColumns;
  }
  // A tiny budget can round a side down to 0, and a small picture can be less than a tile. The
  // picture must have at least one row and column for the clamp to be valid.
  return dng_rect::OfSize(std::clamp(tileRows, 1u, rows), std::clamp(tileColumns, 1u, columns)).Size();
}

dng_point ChooseTileSize(dng_point size, uint32_t planes, uint32_t pixelSize) {
  const zv_scratch_settings settings = zv_scratch::Settings();
  // The budget covers all planes: 262144 bytes for 3 planes of 2 bytes leave 43690 pixels. The
  // minimum of 1 is what lets HalvedToFit finish.
  const uint32_t maxPixels = std::max(1u, settings.tileBytes / SafeUnsignedMult(planes, pixelSize));
  return settings.HasFixedTileSize() ? HalvedToFit(settings.fixedTileSize, maxPixels)
                                     : FittedTileSize(size, pixelSize, maxPixels);
}

}  // namespace

zv_tile_list::zv_tile_list(dng_point size, uint32_t planes, uint32_t pixelSize)
    : fPlanes(planes), fPixelSize(pixelSize), fScratch(zv_scratch::Current()) {
  // Leaves the tile size at 1 x 1, so code that divides by it still works.
  if (size.v <= 0 || size.h <= 0 || planes == 0 || pixelSize == 0) return;
  // Size, tile size and tiles across must be set before the loop, because MakeCell reads them
  // through TileArea.
  fSize = size;
  fTileSize = ChooseTileSize(size, planes, pixelSize);
  fTilesAcross = SafeCeilDivide(size.h, fTileSize.h);
  const size_t count = SafeUnsignedMult(fTilesAcross, SafeCeilDivide(size.v, fTileSize.v));
  fCells.reserve(count);
  for (size_t index = 0; index < count; ++index) fCells.push_back(MakeCell(index));
}

zv_tile_list::zv_tile_list(const zv_tile_list& other)
    : fSize(other.fSize),
      fPlanes(other.fPlanes),
      fPixelSize(other.fPixelSize),
      fTileSize(other.fTileSize),
      fTilesAcross(other.fTilesAcross),
      fScratch(other.fScratch) {
  // Marking and copying happen under one lock, so both lists carry wasShared for the same tiles
  // and no writer can slip in between.
  const std::lock_guard lock(other.fMutex);
  for (const Cell& cell : other.fCells) {
    cell.wasShared = true;
    // The other list may be able to compute its pixels again; this one cannot.
    cell.tile->MarkDiscardable(false);
  }
  fCells = other.fCells;
}

zv_tile_list::~zv_tile_list() = default;

size_t zv_tile_list::IndexAt(dng_point position) const {
  // Row by row: with 4 tiles of 256 x 256 across, row 300 and column 600 give 4 * 1 + 2 = 6. The
  // position must lie inside the picture.
  return size_t{fTilesAcross} * (position.v / fTileSize.v) + position.h / fTileSize.h;
}

// The reverse of IndexAt, cut at the picture's edge. In a picture of 400 rows and 1000 columns,
// tile 6 of that grid covers rows 256 to 400 and columns 512 to 768.
dng_rect zv_tile_list::TileArea(size_t index) const {
  const auto top = static_cast<int32_t>(index / fTilesAcross) * fTileSize.v;
  const auto left = static_cast<int32_t>(index % fTilesAcross) * fTileSize.h;
  return {top, left, top + std::min(fTileSize.v, fSize.v - top), left + std::min(fTileSize.h, fSize.h - left)};
}

bool zv_tile_list::IsWholeTile(const dng_rect& area) const { return area == TileArea(IndexAt(area.TL())); }

zv_tile_list::Cell zv_tile_list::MakeCell(size_t index) const {
  const dng_rect area = TileArea(index);
  // The planes share one block, so its rows are multiplied by their number. The row step follows
  // this tile's own width, and must match the padded layout that AcquireTile describes.
  const zv_scratch_tile::Layout layout = {.rows = SafeUnsignedMult(area.H(), fPlanes),
                                          .columns = area.W(),
                                          .sampleSize = fPixelSize,
                                          .rowStep = PaddedWidth(area.W(), fPixelSize)};
  return {std::make_shared<zv_scratch_tile>(layout, fScratch)};
}

std::shared_ptr<zv_scratch_tile> zv_tile_list::TileToLend(size_t index, bool dirty, dng_memory_allocator& allocator) {
  // The reference stays good while the mutex is released below, because fCells is never resized
  // after construction.
  Cell& cell = fCells[index];
  std::unique_lock lock(fMutex);
  while (dirty && cell.IsShared()) {
    // This reference keeps the old tile alive during the copy, so its address cannot be reused and
    // the comparison below is reliable. Cloning may wait for the disk, so the list is unlocked
    // meanwhile.
    const auto shared = cell.tile;
    lock.unlock();
    auto copy = shared->Clone(allocator);
    lock.lock();
    // Of two writers that copy the same tile, the first one's copy serves both.
    if (cell.tile == shared) cell = {std::move(copy)};
  }
  return cell.tile;
}

void zv_tile_list::AcquireTile(dng_tile_buffer& buffer, const dng_rect& area, bool dirty,
                               dng_memory_allocator& allocator) {
  // Must pass before IndexAt, whose result would otherwise point outside the grid.
  Require(dng_rect(fSize).Contains(area.TL()), "Area outside the image");
  const size_t index = IndexAt(area.TL());
  const dng_rect tileArea = TileArea(index);
  Require(tileArea.Contains(area), "Area spans several tiles");

  const auto tile = TileToLend(index, dirty, allocator);
  const dng_pixel_buffer whole(tileArea, 0, fPlanes, buffer.fPixelType, PlanarConfiguration::kRowInterleavedPadded,
                               tile->Lock(allocator, dirty));
  buffer.Describe(whole);
  buffer.fData = whole.Address(area.t, area.l);
  buffer.fArea = area;
  buffer.fDirty = dirty;
  // A bare pointer is enough, since the locked tile owns itself until ReleaseTile, even if its
  // cell gets another tile.
  buffer.fRefData = tile.get();
}

void zv_tile_list::ReleaseTile(dng_tile_buffer& buffer) {
  Require(buffer.fRefData != nullptr, "Bad tile");
  static_cast<zv_scratch_tile*>(buffer.fRefData)->Unlock();
}

// Visits the tiles row by row. In a grid 4 across, an area that meets tiles 1, 2, 5 and 6 has
// first 1, last 6 and across 2, so rows start at 1 and 5. An area outside the picture gives true
// without a visit. `visit` must not take fMutex again.
template <typename Visit>
bool zv_tile_list::AllOf(const dng_rect& area, Visit visit) const {
  const dng_rect within = area & dng_rect(fSize);
  if (within.IsEmpty()) return true;
  const size_t first = IndexAt(within.TL());
  const size_t last = IndexAt(within.BR() - dng_point(1, 1));
  const size_t across = IndexAt({within.t, within.r - 1}) - first + 1;

  const std::lock_guard lock(fMutex);
  for (size_t row = first; row <= last; row += fTilesAcross) {
    for (size_t index = row; index < row + across; ++index) {
      if (!visit(index)) return false;
    }
  }
  return true;
}

std::optional<uint32_t> zv_tile_list::SameConstant(const dng_rect& area) const {
  std::optional<uint32_t> first;
  const bool same = AllOf(area, [&](size_t index) {
    const auto constant = fCells[index].tile->GetConstant();
    // An area without tiles, or whose first tile is not constant, leaves this empty, and the
    // result is then empty too.
    if (!first) first = constant;
    return constant && constant == first;
  });
  return same ? first : std::nullopt;
}

bool zv_tile_list::AllConstant(const dng_rect& area) const {
  return AllOf(area, [this](size_t index) { return fCells[index].tile->IsConstant(); });
}

bool zv_tile_list::AllPresent(const dng_rect& area) const {
  return AllOf(area, [this](size_t index) { return fCells[index].tile->IsDefined(); });
}

void zv_tile_list::SetConstant(uint32_t value, const dng_rect& area) {
  AllOf(area, [&](size_t index) {
    // The old samples are all overwritten, so a shared tile is replaced by a new one instead of
    // being cloned.
    if (fCells[index].IsShared()) fCells[index] = MakeCell(index);
    fCells[index].tile->SetConstant(value);
    return true;
  });
}

void zv_tile_list::SetDiscardable(const dng_rect& area, bool discardable) {
  AllOf(area, [&](size_t index) {
    // Shared tiles can be skipped for both values, because copying the list has already cleared
    // their mark.
    if (!fCells[index].IsShared()) fCells[index].tile->MarkDiscardable(discardable);
    return true;
  });
}

void zv_tile_list::Empty(const dng_rect& area) {
  AllOf(area, [this](size_t index) {
    // A new tile takes the place of the old one, so borrowers and other lists keep theirs.
    fCells[index] = MakeCell(index);
    return true;
  });
}

zv_memory_usage zv_tile_list::MemoryStats() const {
  const std::lock_guard lock(fMutex);
  zv_memory_usage usage = {.fBookkeepingBytes = sizeof *this + fCells.size() * sizeof(Cell)};
  // A tile shared by two lists is counted in both.
  for (const Cell& cell : fCells) usage += cell.tile->MemoryUsage();
  return usage;
}
