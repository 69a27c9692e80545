#include "foundation/threads/background_thread.h"

namespace {

using State = zv_RawBackgroundTask::State;

/// Guards the queues of all background threads and the results of their jobs.
dng_mutex& RawBackgroundMutex() {
  static dng_mutex mutex("gRawBackgroundMutex", 0x20000036);
  return mutex;
}

}  // namespace

zv_RawBackgroundTask::zv_RawBackgroundTask(int32_t priority, bool priorityWait) : fSniffer(*this, priorityWait) {
  fSniffer.SetPriority(priority);
}

State zv_RawBackgroundTask::CurrentState() const {
  // With the mutex, whoever sees kDone may destroy the job: the thread has finished with it.
  const dng_lock_mutex lock(RawBackgroundMutex());
  return fState;
}

dng_error_code zv_RawBackgroundTask::Wait() {
  const dng_lock_mutex lock(RawBackgroundMutex());
  while (fState == State::kQueued || fState == State::kCancelled) fDone.Wait(RawBackgroundMutex());
  return fResult;
}

void zv_RawBackgroundTask::CheckCancelled() const {
  if (fCancelRequested || fState == State::kCancelled) ThrowDngError(kErrorCancelled);
}

void zv_RawBackgroundTask::MarkDone(dng_error_code result) {
  fResult = result;
  fState = State::kDone;
  fDone.Broadcast();
}

zv_RawBackgroundThread::~zv_RawBackgroundThread() {
  {
    const dng_lock_mutex lock(RawBackgroundMutex());
    fStop = true;
    if (fCurrent) fCurrent->fState = State::kCancelled;
    for (zv_RawBackgroundTask* job : fQueue) {
      job->MarkDone(kErrorCancelled);
      job->Abandoned();
    }
    fQueue.clear();
    fWake.Signal();
  }
  Join();
}

void zv_RawBackgroundThread::Enqueue(zv_RawBackgroundTask& job, bool urgent) {
  const dng_lock_mutex lock(RawBackgroundMutex());
  if (!IsStarted()) Start();
  fQueue.insert(urgent ? fQueue.begin() : fQueue.end(), &job);
  job.fState = State::kQueued;
  fWake.Signal();
}

void zv_RawBackgroundThread::Run() {
  const dng_lock_mutex lock(RawBackgroundMutex());
  while (!fStop) {
    if (fQueue.empty()) {
      fWake.Wait(RawBackgroundMutex());
      continue;
    }
    fCurrent = fQueue.front();
    fQueue.pop_front();
    RunCurrentJob();
    fCurrent = nullptr;
  }
}

void zv_RawBackgroundThread::RunCurrentJob() {
  zv_RawBackgroundTask& job = *fCurrent;
  job.MarkDone(ErrorCodeOf([&] {
    const dng_unlock_mutex unlock(RawBackgroundMutex());
    job.CheckCancelled();
    job.RunJob();
  }));
}
