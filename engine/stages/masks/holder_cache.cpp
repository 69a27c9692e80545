#include "stages/masks/holder_cache.h"

#include <algorithm>

#include "settings/masks/mask.h"

namespace {

constexpr uint32_t kTileBytes = zv_mask_tile::kSide * zv_mask_tile::kSide * sizeof(float);

}  // namespace

zv_mask_tile::zv_mask_tile(zv_holder_cache& cache) : fPixels(DefaultAllocator().Allocate(kTileBytes)), fCache(&cache) {
  fCache->fPixelBytes += kTileBytes;
}

zv_mask_tile::~zv_mask_tile() {
  if (fCache) fCache->fPixelBytes -= kTileBytes;
}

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
  const auto holder = std::make_shared<zv_mask_cache_image_holder>();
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
  fInUse.splice(fInUse.end(), fInUse, holder.fPlaceInUse);
  return found->second->fTile;
}

zv_mask_tile_ref zv_holder_cache::Obtain(zv_mask_cache_image_holder& holder, dng_point corner,
                                         const std::function<zv_mask_tile_ref()>& compute) {
  // A plane is made only from planes with other digests, so claims cannot wait for each other in a circle.
  const std::shared_ptr<Cell> cell = FindOrAddCell(holder, corner);
  const std::lock_guard claim(cell->fClaim);
  if (cell->fTile) return cell->fTile;

  zv_mask_tile_ref tile = compute();
  const std::lock_guard lock(fMutex);
  cell->fTile = tile;
  Evict();
  return tile;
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
  if (const auto found = holder.fCells.find(key); found != holder.fCells.end()) return found->second;

  // What can fail comes first, so that a plane is listed exactly while it has cells.
  std::list place = {&holder};
  const bool listed = !holder.fCells.empty();
  const auto cell = holder.fCells.emplace(key, std::make_shared<Cell>()).first->second;
  if (!listed) holder.fPlaceInUse = place.begin();
  fInUse.splice(fInUse.end(), listed ? fInUse : place, holder.fPlaceInUse);
  return cell;
}

void zv_holder_cache::Evict() {
  while (!fInUse.empty() && (fInUse.size() > fLimits.fImages || fPixelBytes > fLimits.fBytes)) {
    fInUse.front()->fCells.clear();
    fInUse.pop_front();
  }
}
