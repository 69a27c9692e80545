#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>

#include "foundation/image/image.h"

class dng_host;

/// One picture at successively halved sizes, all with the same top-left corner. The levels run up to the first that is
/// missing; asking for a missing one raises.
class zv_base_pyramid {
 public:
  static constexpr uint32_t kMaxLevels = 16;

  uint32_t LevelCount() const;
  bool IsEmpty() const { return !fLevels[0]; }

  const dng_image& Level(uint32_t index) const { return Find(index); }
  dng_image& Level(uint32_t index) { return Find(index); }
  const dng_image& BaseLevel() const { return Level(0); }
  const dng_image& LastLevel() const;
  const dng_rect& LevelBounds(uint32_t index) const { return Level(index).Bounds(); }
  /// The level itself, for keeping beyond the pyramid.
  std::shared_ptr<dng_image> SharedLevel(uint32_t index) const;

  void SetLevel(std::shared_ptr<dng_image> image, uint32_t index);
  void Clear() { fLevels = {}; }

  /// The smallest level that still has enough pixels for statistics.
  uint32_t StatsLevel() const;

 private:
  dng_image& Find(uint32_t index) const;

  std::array<std::shared_ptr<dng_image>, kMaxLevels> fLevels;
};

/// The next level: half the size, rounded up. If `area` is given, it is halved too, and only that part is computed.
std::unique_ptr<dng_image> GaussianReduce(dng_host& host, const dng_image& level, dng_rect* area = nullptr);

/// Level 0 is the picture, and each further one its predecessor blurred and halved.
class zv_gaussian_pyramid : public zv_base_pyramid {
 public:
  /// Stops early at a single pixel. Level 0 is a copy of the image.
  void Build(dng_host& host, const dng_image& image, uint32_t levels = kMaxLevels, const dng_rect* area = nullptr);
  /// The same, with the image itself as level 0, which the pyramid only reads: no copy of the largest level.
  void Build(dng_host& host, std::shared_ptr<dng_image> base, uint32_t levels = kMaxLevels,
             const dng_rect* area = nullptr);
};

/// Sees, and may change, each level that a collapse has rebuilt.
using zv_pyramid_job = std::function<void(dng_host& host, dng_image& level, uint32_t index)>;

/// Each level is the detail that the next smaller Gaussian level lacks, and the last is the smallest Gaussian level.
/// Detail is signed, so the images should be float.
class zv_laplacian_pyramid : public zv_base_pyramid {
 public:
  void Build(dng_host& host, const zv_gaussian_pyramid& gaussian);
  void BuildLevel(dng_host& host, const zv_gaussian_pyramid& gaussian, uint32_t index, const dng_rect* area = nullptr);

  /// Makes levels of the other's shapes, without content; but the last one is a copy if `cloneLast` is set.
  void MakeLike(dng_host& host, const zv_base_pyramid& other, bool cloneLast);

  /// The picture again.
  std::unique_ptr<dng_image> Collapse(dng_host& host, const zv_pyramid_job& job = {}) const;
  /// The same picture, each level rebuilt in the memory of its detail, so that no image is added; the pyramid is left
  /// empty. The job only reads each rebuilt level: it runs beside the rebuilding of those below, and the jobs of
  /// several levels may run at once.
  std::shared_ptr<dng_image> CollapseInPlace(dng_host& host, const zv_pyramid_job& job = {});
  /// The Gaussian level `index`, from the one after it.
  std::unique_ptr<dng_image> CollapseLevel(dng_host& host, const dng_image& coarser, uint32_t index,
                                           const zv_pyramid_job& job = {}) const;
};
