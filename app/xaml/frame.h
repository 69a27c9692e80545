#pragma once

#include <QVariant>

#include <vector>

#include "xaml/user_control.h"

namespace Kiravo {

class Frame;
class IXamlMetadataProvider;

enum class NavigationMode { kNew, kBack };

struct NavigationEventArgs {
  NavigationMode mode = NavigationMode::kNew;
  /// On the way back, the parameter that the page was first opened with.
  QVariant parameter;
};

/// A control that fills the window, made by the frame for each navigation to it.
class Page : public Kiravo::UserControl {
  Q_OBJECT

 public:
  Page() { setFlag(ItemIsFocusScope); }

  /// Null while the page is not the current one.
  Frame* GetFrame() const;

  /// Asked when the user closes the window. A page that says no may call `AppWindow::CloseNow` later.
  virtual bool AllowsClosing() { return true; }

 protected:
  friend class Frame;

  /// The page is in the window and has its size.
  virtual void OnNavigatedTo(const NavigationEventArgs&) {}
  virtual void OnNavigatedFrom(const NavigationEventArgs&) {}

  /// A cached page waits on the back stack; any other is destroyed when it is left.
  virtual bool IsCached() const { return false; }
};

/// Shows one page at a time and remembers the way back.
class Frame : public QQuickItem {
  Q_OBJECT

 public:
  explicit Frame(IXamlMetadataProvider& types) : fTypes(types) {}

  /// Makes the page of that full type name. When it cannot be made, the current page stays and the result is false.
  bool Navigate(const QString& pageType, const QVariant& parameter = {});
  bool CanGoBack() const { return fHistory.size() > 1; }
  bool GoBack();

  /// Null before the first navigation.
  Page* CurrentPage() const { return fHistory.empty() ? nullptr : fHistory.back().page.get(); }
  QString CurrentPageType() const { return fHistory.empty() ? QString() : fHistory.back().pageType; }

 signals:
  void NavigationFailed(const QString& pageType, const QString& reason);

 protected:
  void geometryChange(const QRectF& geometry, const QRectF& oldGeometry) override;

 private:
  struct Entry {
    QString pageType;
    QVariant parameter;
    std::unique_ptr<Page> page;
  };

  std::unique_ptr<Page> CreatePage(const QString& pageType);
  void LeaveCurrentPage(const NavigationEventArgs& navigation);
  void EnterCurrentPage(const NavigationEventArgs& navigation);

  IXamlMetadataProvider& fTypes;
  /// The last entry is the current page.
  std::vector<Entry> fHistory;
};

}  // namespace Kiravo
