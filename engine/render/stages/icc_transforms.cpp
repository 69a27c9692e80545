/*
 * Makes ICC transforms, keeps recent ones, and applies them to tiles of pipe buffers. FindOrMake
 * serves both plain transforms and gamut checks: it asks a process-wide cache first, and on a miss
 * opens the two profiles and builds the transform outside the cache's lock. DescribePipeBuffer
 * translates a buffer's planes, steps and polarity into the engine's terms, and ConvertTile runs a
 * transform between two such descriptions. Failures from the engine surface as exceptions in both
 * building and applying.
 */
#include "render/stages/icc_transforms.h"

#include <algorithm>
#include <mutex>

#include "color/shared_engine.h"
#include "foundation/color/output_space.h"
#include "foundation/image/pixel_buffer.h"

namespace {

using Maker = decltype(&HuxMakeTransform);

class zv_hux_transform_cache {
 public:
  // The maker is part of the key because a gamut check and a plain transform can have the same
  // sides and options. Inversion and the extra plane are left out: they are dealt with per buffer
  // and do not change the transform. Profiles are compared by code alone, so a code must always
  // stand for the same profile.
  struct Key {
    Maker make;
    uint32_t srcCode;
    uint32_t dstCode;
    RenderingIntent intent;
    bool blackPointCompensation;
    bool overRange;

    bool operator==(const Key&) const = default;
  };

  HuxTransformRef Lookup(const Key& key) {
    const std::lock_guard lock(fMutex);
    const auto entry = std::ranges::find(fEntries, key, &Entry::first);
    if (entry == fEntries.end()) return nullptr;
    // Moves the entry found to the front and keeps the order of the rest: a hit on C in A, B, C
    // gives C, A, B. The last entry is therefore the one unused for longest.
    std::rotate(fEntries.begin(), entry, entry + 1);
    return fEntries.front().second;
  }

  void Insert(const Key& key, const HuxTransformRef& transform) {
    const std::lock_guard lock(fMutex);
    // Two threads can miss the same key and both build its transform. Removing the earlier entry
    // keeps keys unique and avoids pushing out an unrelated one when the cache is full.
    std::erase_if(fEntries, [&](const Entry& entry) { return entry.first == key; });
    if (fEntries.size() == kCapacity) fEntries.pop_back();
    fEntries.emplace(fEntries.begin(), key, transform);
  }

 private:
  using Entry = std::pair<Key, HuxTransformRef>;
  static constexpr size_t kCapacity = 10;

  std::mutex fMutex;
  std::vector<Entry> fEntries;  ///< The latest first.
};

HuxTransformRef FindOrMake(Maker make, const zv_profile_side& src, const zv_profile_side& dst,
                           const zv_icc_options& options) {
  // Never destroyed, so it can still be used while other static objects are torn down at exit.
  static auto& cache = *new zv_hux_transform_cache;
  const zv_hux_transform_cache::Key key = {
      make, src.fCode, dst.fCode, options.fIntent, options.fBlackPointCompensation, options.fOverRange};
  if (HuxTransformRef cached = cache.Lookup(key)) return cached;

  const HuxTransformRef transform =
      ValueOrThrow(make(SharedHuxEngine(), OpenProfileForModel(src.fModel, src.fProfile),
                        OpenProfileForModel(dst.fModel, dst.fProfile), options.fIntent,
                        {{HuxOptionTag::kBlackPointCompensation, options.fBlackPointCompensation},
                         {HuxOptionTag::kOverRange, options.fOverRange}}));
  // Sides without a code all have 0, so keeping them would let different profiles share a key.
  // Their lookup above simply misses.
  if (src.fCode != 0 && dst.fCode != 0) cache.Insert(key, transform);
  return transform;
}

}  // namespace

zv_profile_side SideOfSpace(const zv_output_color_space& space) {
  return {ModelOfSpaceCode(space.SpaceCode()), space.ICCProfileData(), space.Code()};
}

HuxTransformRef FindOrMakeTransform(const zv_profile_side& src, const zv_profile_side& dst,
                                    const zv_icc_options& options) {
  return FindOrMake(HuxMakeTransform, src, dst, options);
}

HuxTransformRef FindOrMakeGamutCheck(const zv_profile_side& src, const zv_profile_side& dst,
                                     const zv_icc_options& options) {
  return FindOrMake(HuxMakeTransformEx, src, dst, options);
}

HuxBufferDesc DescribePipeBuffer(const dng_pixel_buffer& buffer, const dng_rect& area, zv_color_model model,
                                 bool inverted, uint32_t firstPlane) {
  const auto bytes = static_cast<int32_t>(buffer.PixelSize());
  // 16-bit samples are marked as using the full range up to 65535, except in XYZ, which goes
  // without the flag.
  const bool isFullRange = bytes == sizeof(uint16_t) && model != zv_color_model::kXYZ;
  HuxBufferDesc description = {.fSpace = SpaceOfModel(model),
                               .fChannelCount = ChannelsOfModel(model),
                               .fSampleBytes = buffer.PixelSize(),
                               .fFlags = isFullRange ? kHuxFullRange16 : 0u};
  for (uint32_t channel = 0; channel < description.fChannelCount; ++channel) {
    // Steps are handed over in bytes, while the buffer counts them in samples. CMYK turns the
    // polarity round: planes holding ink are flagged as inverted by default and lose the flag when
    // the caller sets inverted, while for the other models the flag follows the caller.
    description.fPlaneEntry[channel] = {
        reinterpret_cast<uint8_t*>(buffer.Address(area.t, area.l, firstPlane + channel)), buffer.RowStep() * bytes,
        buffer.ColStep() * bytes, inverted != (model == zv_color_model::kCMYK)};
  }
  return description;
}

void ConvertTile(const HuxTransformRef& transform, const HuxBufferDesc& src, const HuxBufferDesc& dst,
                 const dng_rect& area) {
  ThrowForHuxResult(HuxApplyTransform(SharedHuxEngine(), transform, src, dst, area.H(), area.W(),
                                      {{HuxOptionTag::kMultiProcessing, 0}}));
}
