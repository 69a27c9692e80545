/*
 * Makes services on demand, returns the same instance to later callers and destroys them in
 * reverse order of creation.
 */
#include "platform/service_locator.h"

#include <stdexcept>
#include <string>

namespace Kiravo {

ServiceLocator& ServiceLocator::Default() {
  static ServiceLocator locator;
  return locator;
}

// The mutex is recursive because a factory may ask for other services while it is held. Those
// enter the list first, and so outlive the service that needed them.
void* ServiceLocator::Resolve(std::type_index type, Instance (*createUnregistered)()) {
  const std::lock_guard lock(fMutex);
  for (const auto& [instanceType, instance] : fInstances) {
    if (instanceType == type) return instance.get();
  }
  const auto factory = fFactories.find(type);
  Instance instance = factory != fFactories.end() ? factory->second() : createUnregistered();
  if (!instance) throw std::logic_error(std::string("No service is registered for ") + type.name());
  return fInstances.emplace_back(type, std::move(instance)).second.get();
}

void ServiceLocator::Reset() {
  std::unique_lock lock(fMutex);
  while (!fInstances.empty()) {
    Instance newest = std::move(fInstances.back().second);
    // Removed before unlocking, so no other thread can obtain the instance being destroyed.
    fInstances.pop_back();
    // A service may wait for threads that ask for other services.
    lock.unlock();
    newest.reset();
    lock.lock();
  }
  fFactories.clear();
}

}  // namespace Kiravo
