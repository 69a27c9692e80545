/*
 * Lets either many readers or one writer in at a time, with XMP_LockGuard pairing its Acquire with
 * a Release of the same kind, also when an exception leaves the scope.
 */
#pragma once

#include <condition_variable>
#include <cstdint>
#include <mutex>

enum class XMP_Access { kRead, kWrite };

/// A reader/writer lock that prefers writers: once one waits, no new reader gets in. Not re-entrant.
class XMP_AccessLock {
 public:
  void Acquire(XMP_Access access);
  void Release(XMP_Access access);

 private:
  std::mutex fMutex;
  std::condition_variable fReaderQueue;
  std::condition_variable fWriterQueue;
  // Readers now inside, or 1 while a writer is.
  int32_t fHoldCount = 0;
  int32_t fReadersWaiting = 0;
  int32_t fWritersWaiting = 0;
  bool fBeingWritten = false;
};

class XMP_LockGuard {
 public:
  XMP_LockGuard(XMP_AccessLock& lock, XMP_Access access) : fLock(lock), fAccess(access) { fLock.Acquire(fAccess); }
  ~XMP_LockGuard() { fLock.Release(fAccess); }
  XMP_LockGuard(const XMP_LockGuard&) = delete;
  XMP_LockGuard& operator=(const XMP_LockGuard&) = delete;

 private:
  XMP_AccessLock& fLock;
  const XMP_Access fAccess;
};
