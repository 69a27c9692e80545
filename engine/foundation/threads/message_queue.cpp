/*
 * Carries messages from worker threads to the thread that made the queue, through one deque under
 * one mutex. A sender blocks on a sync that lives on its own stack until its message is released,
 * by the owner after handling or by the queue's destructor. ServeUntilDone ends once the deque is
 * empty and the pending count is exactly zero, so the count must be set or the loop goes on.
 */
#include "foundation/threads/message_queue.h"

#include <chrono>

#include "foundation/host/abort_sniffer.h"

// Signals are given with the mutex held throughout: the thread that wakes may destroy the condition at once.

struct zv_message_queue::message_sync {
  std::mutex fMutex;
  std::condition_variable fCondition;
  bool fDone = false;
};

zv_message_queue::~zv_message_queue() {
  const std::lock_guard lock(fMutex);
  for (const message_type& message : fMessages) ReleaseMessage(message);
}

void zv_message_queue::SendMessage(uint32_t id, void* data) {
  message_sync sync;
  Deliver({id, data, &sync});
  std::unique_lock lock(sync.fMutex);
  sync.fCondition.wait(lock, [&] { return sync.fDone; });
}

void zv_message_queue::PostMessage(uint32_t id, void* data) { Deliver({id, data}); }

void zv_message_queue::Deliver(const message_type& message) {
  if (std::this_thread::get_id() == fOwner) return Handle(message);
  const std::lock_guard lock(fMutex);
  fMessages.push_back(message);
  fCondition.notify_one();
}

void zv_message_queue::Handle(const message_type& message) const {
  try {
    if (fHandler) fHandler(message.fID, message.fData);
  } catch (...) {
    // A failing handler must not leave the sender, or the other workers, waiting.
  }
  ReleaseMessage(message);
}

std::optional<zv_message_queue::message_type> zv_message_queue::GetMessage(dng_abort_sniffer* sniffer) {
  constexpr std::chrono::milliseconds kPollInterval(2);
  const auto ready = [this] { return !fMessages.empty() || fPending == 0; };

  std::unique_lock lock(fMutex);
  // Without a sniffer this returns only once ready holds, so the loop below ends at its first test
  // and never polls a null sniffer.
  if (!sniffer) fCondition.wait(lock, ready);
  while (!fCondition.wait_for(lock, kPollInterval, ready)) {
    // Workers can deliver while the sniffer is polled, and it may raise.
    lock.unlock();
    dng_abort_sniffer::SniffForAbort(sniffer);
    lock.lock();
  }
  if (fMessages.empty()) return std::nullopt;
  const message_type message = fMessages.front();
  fMessages.pop_front();
  return message;
}

void zv_message_queue::ReleaseMessage(const message_type& message) {
  if (!message.fSender) return;
  const std::lock_guard lock(message.fSender->fMutex);
  message.fSender->fDone = true;
  message.fSender->fCondition.notify_one();
}

void zv_message_queue::ServeUntilDone(dng_abort_sniffer* sniffer) {
  while (const auto message = GetMessage(sniffer)) Handle(*message);
}

void zv_message_queue::SetPendingCount(int32_t count) {
  const std::lock_guard lock(fMutex);
  fPending = count;
}

void zv_message_queue::DecrementPending() {
  const std::lock_guard lock(fMutex);
  // The initial -1 stays put, and a count of 1 drops to 0 and wakes the owner.
  if (fPending <= 0) return;
  --fPending;
  if (fPending == 0) fCondition.notify_one();
}
