#pragma once

#include <cstdint>
#include <memory>

#include "foundation/core/memory.h"

class HuxGlobals;

/// A shared object of one colour engine. It may hold data that is needed only while it is in use, see `HuxUse`; what
/// unused objects keep of that is held to a budget, the longest unused giving theirs up first.
class HuxPooled : public std::enable_shared_from_this<HuxPooled>, dng_uncopyable {
 public:
  virtual ~HuxPooled() = default;

  HuxGlobals& Globals() const { return fGlobals; }

  /// The bytes that `Purge` frees, whether or not they are held just now.
  virtual uint64_t PurgeableSize() const { return 0; }

 protected:
  explicit HuxPooled(HuxGlobals& globals) : fGlobals(globals) {}

  /// Called before the first use, also when nothing has been purged.
  virtual void Restore() {}
  virtual void Purge() noexcept {}

 private:
  friend class HuxUse;

  void BeginUse();
  void EndUse() noexcept;
  void JoinIdleObjects();

  HuxGlobals& fGlobals;
  uint32_t fUses = 0;
  bool fIsIdle = false;
};

/// Keeps an object's data in place for a scope. It takes the engine's lock at both ends, but not in between.
class HuxUse : dng_uncopyable {
 public:
  explicit HuxUse(HuxPooled& object) : fObject(object) { fObject.BeginUse(); }
  ~HuxUse() { fObject.EndUse(); }

 private:
  HuxPooled& fObject;
};
