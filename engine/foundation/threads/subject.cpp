/*
 * Keeps each link between subject and observer on both sides, so whichever is destroyed first
 * takes itself off the other. Notify works from a snapshot, since callbacks may change the list.
 */
#include "foundation/threads/subject.h"

#include <algorithm>

namespace plinth {
namespace {

template <typename T>
void EraseFirst(std::vector<T*>& list, T* item) {
  // An observer added twice has two entries, and each removal takes one from either side.
  if (const auto found = std::ranges::find(list, item); found != list.end()) list.erase(found);
}

}  // namespace

TCObserver::~TCObserver() {
  while (!fSubjects.empty()) fSubjects.back()->RemoveObserver(*this);
}

TCSubject::~TCSubject() {
  while (!fAttachments.empty()) fAttachments.pop_back();
  while (!fObservers.empty()) RemoveObserver(*fObservers.back());
}

void TCSubject::AddObserver(TCObserver& observer) {
  fObservers.push_back(&observer);
  observer.fSubjects.push_back(this);
}

void TCSubject::RemoveObserver(TCObserver& observer) {
  EraseFirst(fObservers, &observer);
  EraseFirst(observer.fSubjects, this);
}

// The copy keeps the argument alive while observers run, whatever they do with the caller's reference.
// NOLINTNEXTLINE(performance-unnecessary-value-param)
void TCSubject::Notify(std::shared_ptr<RCObject> argument) {
  const std::vector<TCObserver*> newestFirst(fObservers.rbegin(), fObservers.rend());
  // Counted before the observers run, so an attachment they add waits for the next notification.
  size_t attachment = fAttachments.size();
  for (TCObserver* observer : newestFirst) {
    // Skips an observer that an earlier callback removed.
    if (std::ranges::find(fObservers, observer) != fObservers.end()) observer->Notified(*this, argument.get());
  }
  while (attachment > 0) fAttachments[--attachment]->Notified(*this, argument.get());
}

}  // namespace plinth
