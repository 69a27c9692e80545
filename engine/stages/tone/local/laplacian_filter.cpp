/*
 * Filters a picture through a Laplacian pyramid and measures one of its levels before and after. A
 * fast measure of that level gives the chooser its figures, the chosen filter shapes the pyramid,
 * and the collapse returns the picture while its callback measures the same level filtered. The
 * full measure of the source runs as a job beside this and must end before the result is put
 * together.
 */
#include "stages/tone/local/laplacian_filter.h"

#include <optional>

#include "foundation/threads/early_job.h"
#include "render/pipe/stage.h"
#include "render/pyramid/incremental_laplacian.h"
#include "render/pyramid/pyramid.h"

zv_filtered_image BuildLaplacianWithLevelStats(dng_host& host, std::shared_ptr<dng_image> image, double floor,
                                               const zv_filter_chooser& chooseFilter) {
  zv_gaussian_pyramid gaussian;
  gaussian.Build(host, std::move(image));
  const uint32_t statsLevel = gaussian.StatsLevel();
  // The filter needs only where the values lie; the costlier figures are taken beside it, from the same level.
  const std::shared_ptr<const dng_image> statsImage = gaussian.SharedLevel(statsLevel);
  const zv_image_stats stats = zv_image_stats::Build(*statsImage, floor, {.fFastOnly = true});
  const zv_laplacian_filter_params filter = chooseFilter(stats);
  zv_image_stats sourceStats;
  std::optional<zv_image_stats> filteredStats;
  // The job writes sourceStats by reference, so nothing may read it before Wait.
  zv_early_job measureSource([&] { sourceStats = zv_image_stats::Build(*statsImage, floor); });

  zv_laplacian_pyramid laplacian;
  // With both at 1, the pyramid is built without a remap.
  if (filter.fExponent == 1 && filter.fSlope == 1) {
    laplacian.Build(host, gaussian);
  } else {
    const zv_laplacian_range range{static_cast<float>(stats.fP0_01), static_cast<float>(stats.fMedian),
                                   static_cast<float>(stats.fP99_99)};
    BuildIncrementalLaplacian(host, gaussian, laplacian, range,
                              [&](std::span<const float> references) { return MakeRemapStage(filter, references); });
  }
  // statsImage still holds its own level, which the job may be reading.
  gaussian.Clear();

  // The collapse never shows the smallest level, but neither does the filter change it.
  std::shared_ptr<dng_image> filtered =
      laplacian.CollapseInPlace(host, [&](dng_host&, dng_image& level, uint32_t index) {
        if (index == statsLevel) filteredStats = zv_image_stats::Build(level, floor);
      });
  measureSource.Wait();
  return {std::move(filtered), sourceStats, filteredStats.value_or(sourceStats)};
}
