#pragma once

#include <concepts>
#include <memory>
#include <utility>
#include <vector>

#include "foundation/core/fingerprint.h"

class zv_mask;

/// A shared mask that can no longer change, with its fingerprint; may be empty. Copies of settings share their masks,
/// also across threads. To change one, copy or clone it and put the result in a new handle.
class zv_mask_ref {
 public:
  zv_mask_ref() = default;
  zv_mask_ref(std::shared_ptr<const zv_mask> mask);

  template <std::derived_from<zv_mask> Mask>
  zv_mask_ref(std::unique_ptr<Mask> mask) : zv_mask_ref(std::shared_ptr<const zv_mask>(std::move(mask))) {}

  template <class Mask>
    requires requires { Mask::kKind; }
  zv_mask_ref(Mask mask) : zv_mask_ref(std::shared_ptr<const zv_mask>(std::make_shared<Mask>(std::move(mask)))) {}

  explicit operator bool() const { return fMask != nullptr; }
  const zv_mask* Get() const { return fMask.get(); }
  const zv_mask& operator*() const { return *fMask; }
  const zv_mask* operator->() const { return Get(); }

  /// Null unless the mask is of that kind.
  template <class Mask>
  const Mask* As() const {
    return dynamic_cast<const Mask*>(Get());
  }

  /// Of the geometry alone. Costs nothing.
  const dng_fingerprint& Fingerprint() const { return fFingerprint; }
  /// The fingerprint, the kind and the value: all that decides what the mask renders.
  void AddToDigest(dng_md5_printer& printer) const;

  /// By `CompareMasks`.
  bool operator==(const zv_mask_ref& other) const;

 private:
  std::shared_ptr<const zv_mask> fMask;
  dng_fingerprint fFingerprint;
};

using zv_mask_list = std::vector<zv_mask_ref>;
