#pragma once

#include <functional>
#include <memory>
#include <mutex>
#include <typeindex>
#include <unordered_map>
#include <vector>

namespace Kiravo {

/// The home of everything that exists once per run. A service is made at its first use: by the factory registered
/// for it, else by its class's `CreateDefault`, else by its default constructor. Safe on any thread, but a service
/// that is a QObject belongs to the thread that first asks for it.
class ServiceLocator {
 public:
  static ServiceLocator& Default();

  /// Says how to make a `T`. The first registration holds, so a test can register its own ahead of the application.
  template <class T>
  void Register(const std::function<std::shared_ptr<T>()>& factory) {
    const std::lock_guard lock(fMutex);
    fFactories.try_emplace(typeid(T), factory);
  }

  template <class Interface, class Implementation>
  void Register() {
    Register<Interface>([] { return std::make_shared<Implementation>(); });
  }

  template <class T>
  T& Get() {
    return *static_cast<T*>(Resolve(typeid(T), &CreateUnregistered<T>));
  }

  /// Destroys the services, newest first, and forgets the registrations.
  void Reset();

 private:
  using Instance = std::shared_ptr<void>;

  template <class T>
  static Instance CreateUnregistered() {
    if constexpr (requires { T::CreateDefault(); }) {
      return std::shared_ptr<T>(T::CreateDefault());
    } else if constexpr (std::is_default_constructible_v<T>) {
      return std::make_shared<T>();
    } else {
      return nullptr;
    }
  }

  void* Resolve(std::type_index type, Instance (*createUnregistered)());

  std::recursive_mutex fMutex;
  std::unordered_map<std::type_index, std::function<Instance()>> fFactories;
  std::vector<std::pair<std::type_index, Instance>> fInstances;
};

template <class T>
T& Service() {
  return ServiceLocator::Default().Get<T>();
}

}  // namespace Kiravo
