/*
 * Keeps readers and writers asleep on separate queues under one mutex, which is held only while
 * the counters are tested or changed.
 */
#include "metadata/xmp/model/access_lock.h"

void XMP_AccessLock::Acquire(XMP_Access access) {
  std::unique_lock lock(fMutex);
  if (access == XMP_Access::kRead) {
    ++fReadersWaiting;
    fReaderQueue.wait(lock, [this] { return !fBeingWritten && fWritersWaiting == 0; });
    --fReadersWaiting;
  } else {
    ++fWritersWaiting;
    fWriterQueue.wait(lock, [this] { return fHoldCount == 0; });
    --fWritersWaiting;
    fBeingWritten = true;
  }
  ++fHoldCount;
}

void XMP_AccessLock::Release(XMP_Access access) {
  const std::lock_guard lock(fMutex);
  --fHoldCount;
  if (access == XMP_Access::kWrite) fBeingWritten = false;
  // With readers still inside, the woken writer finds fHoldCount above 0 and sleeps again until
  // the last one leaves.
  if (fWritersWaiting > 0) {
    fWriterQueue.notify_one();
  } else if (fReadersWaiting > 0) {
    fReaderQueue.notify_all();
  }
}
