#pragma once

#include <memory>
#include <vector>

namespace plinth {

/// The base of what the task library shares, and of the arguments of notifications.
class RCObject : public std::enable_shared_from_this<RCObject> {
 public:
  RCObject() = default;
  virtual ~RCObject() = default;
  RCObject(const RCObject&) = delete;
  RCObject& operator=(const RCObject&) = delete;
};

class TCSubject;

/// Stops watching its subjects when it is destroyed.
class TCObserver {
 public:
  TCObserver() = default;
  virtual ~TCObserver();
  TCObserver(const TCObserver&) = delete;
  TCObserver& operator=(const TCObserver&) = delete;

  virtual void Notified(TCSubject& subject, RCObject* argument) = 0;

 private:
  friend class TCSubject;
  std::vector<TCSubject*> fSubjects;
};

/// Something that can be watched. A subject and its observers are used by one thread at a time.
class TCSubject : public RCObject {
 public:
  ~TCSubject() override;

  void AddObserver(TCObserver& observer);
  /// An observer that is removed during a notification is not called afterwards.
  void RemoveObserver(TCObserver& observer);
  /// An attachment is an observer that the subject owns.
  void Attach(std::unique_ptr<TCObserver> attachment) { fAttachments.push_back(std::move(attachment)); }

  /// Calls the observers, then the attachments, each from the newest to the oldest.
  virtual void Notify(std::shared_ptr<RCObject> argument);

 private:
  std::vector<TCObserver*> fObservers;
  std::vector<std::unique_ptr<TCObserver>> fAttachments;
};

}  // namespace plinth
