#pragma once

#include <condition_variable>
#include <cstdint>
#include <mutex>

/// A recursive mutex. The name and level document the locking order; nothing enforces it.
class dng_mutex {
 public:
  static constexpr uint32_t kLeafLevel = 0x70000000;

  explicit dng_mutex(const char* name, uint32_t level = kLeafLevel) : fMutexLevel(level), fMutexName(name) {}

  void Lock() { fMutex.lock(); }
  void Unlock() { fMutex.unlock(); }

  const char* Name() const { return fMutexName; }
  uint32_t Level() const { return fMutexLevel; }

 private:
  friend class dng_condition;

  std::recursive_mutex fMutex;
  uint32_t fMutexLevel;
  const char* fMutexName;
};

/// Holds a mutex for a scope; a null mutex locks nothing.
class dng_lock_mutex {
 public:
  explicit dng_lock_mutex(dng_mutex* mutex) : fMutex(mutex) {
    if (fMutex) fMutex->Lock();
  }
  explicit dng_lock_mutex(dng_mutex& mutex) : dng_lock_mutex(&mutex) {}
  ~dng_lock_mutex() {
    if (fMutex) fMutex->Unlock();
  }
  dng_lock_mutex(const dng_lock_mutex&) = delete;
  dng_lock_mutex& operator=(const dng_lock_mutex&) = delete;

 private:
  dng_mutex* fMutex;
};

/// Lets go of a held mutex for a scope and takes it again at the end.
class dng_unlock_mutex {
 public:
  explicit dng_unlock_mutex(dng_mutex* mutex) : fMutex(mutex) {
    if (fMutex) fMutex->Unlock();
  }
  explicit dng_unlock_mutex(dng_mutex& mutex) : dng_unlock_mutex(&mutex) {}
  ~dng_unlock_mutex() {
    if (fMutex) fMutex->Lock();
  }
  dng_unlock_mutex(const dng_unlock_mutex&) = delete;
  dng_unlock_mutex& operator=(const dng_unlock_mutex&) = delete;

 private:
  dng_mutex* fMutex;
};

class dng_condition {
 public:
  static constexpr double kForever = -1.0;

  /// The caller holds the mutex exactly once, and holds it again on return. False when the time ran out.
  /// A wait may end without a signal, so test the awaited state in a loop.
  bool Wait(dng_mutex& mutex, double timeoutSeconds = kForever);

  void Signal() { fCondition.notify_one(); }
  void Broadcast() { fCondition.notify_all(); }

 private:
  std::condition_variable_any fCondition;
};
