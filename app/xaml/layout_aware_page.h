#pragma once

#include <QQmlPropertyMap>

#include "xaml/frame.h"

namespace Kiravo {

/// A page with a dictionary of values for its markup to bind to. Its layout follows the window through bindings, so
/// it keeps no list of controls to update.
class LayoutAwarePage : public Kiravo::Page {
  Q_OBJECT
  Q_PROPERTY(QQmlPropertyMap* defaultViewModel READ DefaultViewModel CONSTANT)

 public:
  QQmlPropertyMap* DefaultViewModel() { return fDefaultViewModel; }

 protected:
  /// Handlers that a page overrides if its markup has such buttons.
  virtual void GoHome() {}
  virtual void GoBack() {}
  virtual void GoForward() {}

 private:
  QQmlPropertyMap* const fDefaultViewModel = new QQmlPropertyMap(this);
};

/// The base of the edit page.
class KiravoLayoutAwarePage : public Kiravo::LayoutAwarePage {
  Q_OBJECT
};

}  // namespace Kiravo
