#pragma once

#include <QImage>

#include "xaml/view_model.h"

namespace Kiravo {

template <class T>
bool IsSameValue(const T& a, const T& b) {
  return a == b;
}

/// Pictures are told apart without reading their pixels.
inline bool IsSameValue(const QImage& a, const QImage& b) { return a.cacheKey() == b.cacheKey(); }

}  // namespace Kiravo

/// Declares, among the public members of an `ObservableObject`, a property with an optional first value. Code sees
/// `Name()`, `SetName(value)` and the signal `NameChanged`, raised for real changes only; markup sees `object.Name`.
#define KIRAVO_PROPERTY(Type, Name, ...)                               \
  Q_PROPERTY(Type Name READ Name WRITE Set##Name NOTIFY Name##Changed) \
 private:                                                              \
  Type f##Name{__VA_ARGS__};                                           \
                                                                       \
 public:                                                               \
  Type Name() const { return f##Name; }                                \
  void Set##Name(const Type& value) {                                  \
    if (IsSameValue(f##Name, value)) return;                           \
    f##Name = value;                                                   \
    emit Name##Changed();                                              \
  }                                                                    \
  Q_SIGNAL void Name##Changed()
