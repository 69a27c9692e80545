#include "stages/masks/holder_cache.h"

#include <algorithm>

#include "settings/masks/mask.h"

namespace {

constexpr uint32_t kTileBytes = zv_mask_tile::kSide * zv_mask_tile::kSide * sizeof(float);

// What the standard library's records take beside their values, as its implementations lay them out: a shared
// object's counts, a tree's node of a colour and three links, a list's node of two links.
constexpr size_t kSharedCounts = 2 * sizeof(void*);
constexpr size_t kMapNode = 4 * sizeof(void*);
constexpr size_t kListNode = 2 * sizeof(void*);

constexpr uint64_t kTileBookkeeping = sizeof(zv_mask_tile) + kSharedCounts;
constexpr uint64_t kPixelBookkeeping = sizeof(dng_memory_block);

}  // namespace

zv_mask_tile::zv_mask_tile(zv_holder_cache& cache, float constant)
    : fConstant(constant), fBookkeeping(cache.fBookkeepingBytes, kTileBookkeeping) {}

zv_mask_tile::zv_mask_tile(zv_holder_cache& cache)
    : fBookkeeping(cache.fBookkeepingBytes, kTileBookkeeping + kPixelBookkeeping),
      fPixels(DefaultAllocator().Allocate(kTileBytes)) {
  fPixelBytes.emplace(cache.fPixelBytes, kTileBytes);
}

zv_mask_cache_image_holder::zv_mask_cache_image_holder(zv_holder_cache& cache)
    : fBookkeeping(cache.fBookkeepingBytes, sizeof(zv_mask_cache_image_holder) + kSharedCounts + kMapNode +
                                                sizeof(decltype(cache.fHolders)::value_type) + kListNode) {}

zv_mask_cache_image_holder::Cell::Cell(zv_holder_cache& cache)
    : fBookkeeping(cache.fBookkeepingBytes,
                   sizeof(Cell) + kSharedCounts + kMapNode + sizeof(decltype(fCells)::value_type)) {}

void zv_mask_tile::CopyTo(PlaneView<float> dst, dng_point offset, AreaSize size) const {
  for (uint32_t row = 0; row < size.fRows; ++row) {
    if (IsConstant()) {
      std::fill_n(dst.Row(row), size.fCols, fConstant);
    } else {
      std::copy_n(Pixels().At(offset.v, offset.h).Row(row), size.fCols, dst.Row(row));
    }
  }
}

zv_holder_ref zv_holder_cache::FindOrAdd(const dng_fingerprint& digest, const zv_mask_ref& stroke,
                                         const dng_fingerprint& grid) {
  const std::lock_guard lock(fMutex);
  if (const auto found = fHolders.find(digest); found != fHolders.end()) return found->second;
  const auto holder = std::make_shared<zv_mask_cache_image_holder>(*this);
  if (stroke.As<zv_mask_paint>()) holder->fStroke = stroke;
  holder->fGrid = grid;
  fHolders.emplace(digest, holder);
  return holder;
}

zv_holder_cache::Donor zv_holder_cache::FindDonor(const zv_mask_cache_image_holder& holder) const {
  const std::lock_guard lock(fMutex);
  Donor best;
  const auto* stroke = holder.fStroke.As<zv_mask_paint>();
  if (!stroke || !holder.fCells.empty()) return best;
  for (const auto& [digest, other] : fHolders) {
    if (!other->fStroke || other->fCells.empty() || other->fGrid != holder.fGrid) continue;
    const auto& shorter = *other->fStroke.As<zv_mask_paint>();
    if (shorter.fDabs.size() > best.fDabs && shorter.IsPrefixOf(*stroke)) best = {other, shorter.fDabs.size()};
  }
  return best;
}

zv_mask_tile_ref zv_holder_cache::Find(zv_mask_cache_image_holder& holder, dng_point corner) {
  const std::lock_guard lock(fMutex);
  const auto found = holder.fCells.find({corner.v, corner.h});
  if (found == holder.fCells.end()) return nullptr;
  fWithTiles.splice(fWithTiles.end(), fWithTiles, holder.fPlaceInList);
  return found->second->fTile;
}

zv_mask_tile_ref zv_holder_cache::Obtain(zv_mask_cache_image_holder& holder, dng_point corner,
                                         const std::function<zv_mask_tile_ref()>& compute) {
  // A plane is made only from planes with other digests, so claims cannot wait for each other in a circle.
  const std::shared_ptr<Cell> cell = FindOrAddCell(holder, corner);
  const auto endUse = [this](zv_mask_cache_image_holder* used) { EndUse(*used); };
  const std::unique_ptr<zv_mask_cache_image_holder, decltype(endUse)> use(&holder, endUse);
  const std::lock_guard claim(cell->fClaim);
  if (cell->fTile) return cell->fTile;

  zv_mask_tile_ref tile = compute();
  const std::lock_guard lock(fMutex);
  cell->fTile = tile;
  // The holder is still in use, as are those whose tiles this one is part of, so that none of them loses its tiles
  // while they are being made.
  Evict();
  return tile;
}

size_t zv_holder_cache::ImageCount() const {
  const std::lock_guard lock(fMutex);
  return fWithTiles.size();
}

void zv_holder_cache::PurgeOrphans() {
  const std::lock_guard lock(fMutex);
  std::erase_if(fHolders,
                [](const auto& entry) { return entry.second.use_count() == 1 && entry.second->fCells.empty(); });
}

std::shared_ptr<zv_holder_cache::Cell> zv_holder_cache::FindOrAddCell(zv_mask_cache_image_holder& holder,
                                                                      dng_point corner) {
  const std::lock_guard lock(fMutex);
  const std::pair key(corner.v, corner.h);
  ++holder.fUses;
  if (const auto found = holder.fCells.find(key); found != holder.fCells.end()) return found->second;

  // What can fail comes first, so that a plane is listed exactly while it has cells.
  try {
    std::list place = {&holder};
    const bool listed = !holder.fCells.empty();
    const auto cell = holder.fCells.emplace(key, std::make_shared<Cell>(*this)).first->second;
    if (!listed) holder.fPlaceInList = place.begin();
    fWithTiles.splice(fWithTiles.end(), listed ? fWithTiles : place, holder.fPlaceInList);
    return cell;
  } catch (...) {
    --holder.fUses;
    throw;
  }
}

void zv_holder_cache::EndUse(zv_mask_cache_image_holder& holder) {
  const std::lock_guard lock(fMutex);
  --holder.fUses;
}

bool zv_holder_cache::IsOverLimits() const {
  return fWithTiles.size() > fLimits.fImages || fBookkeepingBytes + fPixelBytes > fLimits.fBytes;
}

void zv_holder_cache::Evict() {
  // From the plane used longest ago on; a plane in use keeps its tiles, even if the cache stays beyond its limits.
  for (auto next = fWithTiles.begin(); next != fWithTiles.end() && IsOverLimits();) {
    zv_mask_cache_image_holder& holder = **next;
    if (holder.fUses > 0) {
      ++next;
      continue;
    }
    holder.fCells.clear();
    next = fWithTiles.erase(next);
  }
}
