/*
 * Picks the preview whose long side is nearest the host's preferred size, within its minimum and
 * maximum, from candidates added one at a time.
 */
#include "raw/previews.h"

#include <algorithm>
#include <cmath>

#include "foundation/host/host.h"
#include "negative/picture_limits.h"

zv_preview_choice::zv_preview_choice(const dng_host& host, Sizes sizes) {
  const double scale = sizes == Sizes::kScaledByCropFactor && host.CropFactor() > 0 ? 1 / host.CropFactor() : 1;
  const auto orLargest = [scale](uint32_t size) {
    return size == 0 ? kMaxPictureSide : std::min<double>(size * scale, kMaxPictureSide);
  };
  fMinimum = host.MinimumSize() * scale;
  fPreferred = orLargest(host.PreferredSize());
  fMaximum = orLargest(host.MaximumSize());
}

void zv_preview_choice::Add(uint32_t id, uint32_t size) {
  constexpr uint32_t kMostCandidates = 100;
  // The count comes last, so candidates of unsuitable size do not use up the hundred.
  if (size == 0 || size < fMinimum || size > fMaximum || ++fCount > kMostCandidates) return;

  const double distance = std::abs(size - fPreferred);
  // On a tie the earlier stays: with 1000 preferred, 900 is kept over 1100.
  if (fBest && distance >= fBestDistance) return;
  fBest = id;
  fBestDistance = distance;
}
