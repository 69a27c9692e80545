#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "foundation/core/orientation.h"
#include "settings/params.h"
#include "velmora/types.h"

class KvoOutlet;
class zv_negative;

/// The thumbnails of one list. They are rendered side by side at low priority, and each is delivered once for as long
/// as the picture stays the same. For one calling thread at a time; no member waits for a render.
class fq_preview_cache {
 public:
  struct Item {
    std::function<void(zv_params&)> fApply;  ///< Called on a worker.
    std::vector<int32_t> fIndices;           ///< The places in the list that show it.
  };

  /// What all the thumbnails start from.
  struct Inputs {
    std::shared_ptr<const zv_negative> fNegative;
    zv_params fParams;
    dng_orientation fOrientation;  ///< The total one.
    int32_t fSide = 0;

    bool operator==(const Inputs&) const = default;
  };

  fq_preview_cache(Velmora::FQManagerUtils::KVOPREVIEWTYPE type, KvoOutlet& outlet) : fType(type), fOutlet(outlet) {}
  ~fq_preview_cache() { Cancel(); }
  fq_preview_cache(const fq_preview_cache&) = delete;

  void SetItems(std::vector<Item> items);

  /// Renders the items at `count` places of the list from `start` on; from 0 if there is no such place. The first
  /// request sends the plain picture to every place, to stand in until its own is ready.
  void RenderPreviews(Inputs inputs, int32_t start, int32_t count);

  /// Nothing of earlier requests is delivered once this returns.
  void Cancel();
  /// Also starts afresh.
  void Release();

 private:
  struct Progress;
  struct Job;

  Velmora::FQManagerUtils::KVOPREVIEWTYPE fType;
  KvoOutlet& fOutlet;
  std::vector<Item> fItems;
  std::shared_ptr<Progress> fProgress;
  std::shared_ptr<Job> fJob;
};
