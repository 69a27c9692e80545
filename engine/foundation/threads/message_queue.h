#pragma once

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <optional>
#include <thread>

class dng_abort_sniffer;

/// Lets workers hand messages to the thread that made the queue, and lets that thread wait for a known number of
/// workers while it still notices a cancel.
class zv_message_queue {
 public:
  /// Always called on the owner's thread; what it raises is dropped.
  using Handler = std::function<void(uint32_t id, void* data)>;

  struct message_sync;
  struct message_type {
    uint32_t fID = 0;
    void* fData = nullptr;
    message_sync* fSender = nullptr;  ///< Set while a sender waits for the message's release.
  };

  explicit zv_message_queue(Handler handler = {}) : fHandler(std::move(handler)) {}
  /// Releases the messages that are left, unhandled.
  ~zv_message_queue();

  /// Returns once the owner has released the message. On the owner's thread, both forms call the handler at once.
  void SendMessage(uint32_t id, void* data);
  void PostMessage(uint32_t id, void* data);

  /// Owner only: waits for a message, polling the sniffer meanwhile. Nothing once no message and no worker is left.
  std::optional<message_type> GetMessage(dng_abort_sniffer* sniffer);
  static void ReleaseMessage(const message_type& message);
  /// Owner only: gets, handles and releases messages until no message and no worker is left.
  void ServeUntilDone(dng_abort_sniffer* sniffer);

  void SetPendingCount(int32_t count);
  void DecrementPending();

 private:
  static constexpr int32_t kNotCounting = -1;

  void Deliver(const message_type& message);
  void Handle(const message_type& message) const;

  Handler fHandler;
  const std::thread::id fOwner = std::this_thread::get_id();
  std::mutex fMutex;
  std::condition_variable fCondition;
  int32_t fPending = kNotCounting;
  std::deque<message_type> fMessages;
};
