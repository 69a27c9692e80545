#pragma once

// The table that joins the elements of a class's markup to its fields and handlers:
//
//   {Store(PageConnection::Slider, fSlider).On("valueChanged", &Page::SliderMoved),
//    Wire<Button>(PageConnection::Submit).On("clicked", &Page::Submit)}
//
// The ids are an enumeration of a namespace that the module registers (`QML_ELEMENT`), so that markup knows them too.
//
// A handler is a member function of the class. It takes as many of the signal's arguments as it wants, after the
// sender if its first parameter is an element handle. A task that it returns runs on by itself. What it throws, and
// what such a task fails with, is reported as an unhandled error of that connection.

#include <QVariant>

#include <functional>
#include <tuple>
#include <vector>

#include "platform/failures.h"
#include "xaml/elements.h"

namespace Kiravo {

template <class T>
constexpr bool IsTask = false;
template <class T>
constexpr bool IsTask<Task<T>> = true;

class ConnectionRow {
 public:
  using Handler = std::function<void(QObject& owner, QObject* sender, const QVariantList& arguments)>;

  ConnectionRow(int id, const char* className, std::function<void(QObject*)> store = {})
      : fId(id), fClassName(className), fStore(std::move(store)) {}

  template <class Owner, class Result, class... Parameters>
  ConnectionRow&& On(const char* signal, Result (Owner::*method)(Parameters...)) && {
    fEvents.emplace_back(
        signal, [method, id = fId, signal](QObject& owner, QObject* sender, const QVariantList& arguments) {
          [[maybe_unused]] ArgumentReader reader{sender, arguments};
          const auto call = [&] {
            return std::apply(method, std::tuple<Owner&, std::decay_t<Parameters>...>{
                                          static_cast<Owner&>(owner), reader.Next<std::decay_t<Parameters>>()...});
          };
          if constexpr (IsTask<Result>) {
            Detach(call(), Describe(owner, id, signal));
          } else {
            call();
          }
        });
    return std::move(*this);
  }

  /// Names a handler in a report: the class, the connection and the signal.
  static QString Describe(const QObject& owner, int id, const char* signal);

  int Id() const { return fId; }

  /// Checks the element's class, stores it and subscribes the handlers, which run only while `*owner` is set.
  void Connect(QObject& element, const std::shared_ptr<QObject*>& owner) const;

 private:
  struct ArgumentReader {
    QObject* sender;
    const QVariantList& arguments;
    qsizetype next = 0;

    template <class T>
    T Next() {
      if constexpr (std::is_base_of_v<Element, T>) {
        return T(sender);
      } else {
        return arguments.value(next++).value<T>();
      }
    }
  };

  int fId;
  const char* fClassName;
  std::function<void(QObject*)> fStore;
  std::vector<std::pair<const char*, Handler>> fEvents;
};

using ConnectionTable = std::vector<ConnectionRow>;

/// The class that an element must be of to be held as a `T`: an element handle or a class of our own.
template <class T>
const char* ElementClassName() {
  if constexpr (std::is_base_of_v<Element, T>) {
    return T::kClassName;
  } else {
    return T::staticMetaObject.className();
  }
}

/// A row whose element is kept in a field.
template <std::derived_from<Element> Handle>
ConnectionRow Store(int id, Handle& field) {
  return {id, Handle::kClassName, [&field](QObject* element) { field = Handle(element); }};
}

template <std::derived_from<QObject> Class>
ConnectionRow Store(int id, Class*& field) {
  return {id, ElementClassName<Class>(), [&field](QObject* element) { field = static_cast<Class*>(element); }};
}

/// A row whose element only has handlers. Several elements, such as the delegates of a list, may share its id.
template <class T>
ConnectionRow Wire(int id) {
  return {id, ElementClassName<T>()};
}

}  // namespace Kiravo
