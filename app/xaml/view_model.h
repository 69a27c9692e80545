#pragma once

#include <QtQml/qqmlregistration.h>
#include <QObject>
#include <QVariant>

#include <functional>

namespace Kiravo {

struct NavigationEventArgs;

/// An action that markup or code can run, with a test of whether it may run now.
class RelayCommand {
  Q_GADGET
  QML_ANONYMOUS

 public:
  RelayCommand() = default;
  explicit RelayCommand(std::function<void()> action, std::function<bool()> canExecute = {})
      : fAction(std::move(action)), fCanExecute(std::move(canExecute)) {}

  bool CanExecute() const { return fAction && (!fCanExecute || fCanExecute()); }
  /// Does nothing unless the command can execute.
  void Execute() const {
    if (CanExecute()) fAction();
  }

  Q_INVOKABLE bool canExecute() const { return CanExecute(); }
  Q_INVOKABLE void execute() const { Execute(); }

 private:
  std::function<void()> fAction;
  std::function<bool()> fCanExecute;
};

/// An object whose properties announce their changes.
class ObservableObject : public QObject {
  Q_OBJECT
  QML_ELEMENT

 public:
  using QObject::QObject;

 protected:
  /// Stores the value and raises `changed`, unless it is the value already stored. Answers whether it was new.
  template <class T, class Self>
  bool Set(T& field, std::type_identity_t<T> value, void (Self::*changed)()) {
    if (field == value) return false;
    field = std::move(value);
    (static_cast<Self*>(this)->*changed)();
    return true;
  }
};

class ViewModelBase : public Kiravo::ObservableObject {
  Q_OBJECT

 public:
  using ObservableObject::ObservableObject;
};

/// A view model that its page drives.
class IManagedViewModel {
 public:
  virtual void LoadViewModelState(const QVariant& navigationParameter, const QVariantMap& savedState,
                                  const NavigationEventArgs& navigation) = 0;
  virtual void NavigateBack() = 0;
  virtual bool CanNavigateBack() const = 0;

 protected:
  ~IManagedViewModel() = default;
};

class ManagedViewModelBase : public Kiravo::ViewModelBase, public IManagedViewModel {
  Q_OBJECT
  Q_PROPERTY(Kiravo::RelayCommand goBack READ GoBack CONSTANT)

 public:
  using ViewModelBase::ViewModelBase;

  RelayCommand GoBack() {
    return RelayCommand([this] { NavigateBack(); }, [this] { return CanNavigateBack(); });
  }

  void NavigateBack() override {}
  bool CanNavigateBack() const override { return false; }
};

}  // namespace Kiravo
