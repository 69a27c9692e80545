#pragma once

#include <QtQml/qqmlregistration.h>
#include <QQuickWindow>

#include <memory>
#include <optional>
#include <vector>

class QJSEngine;
class QQmlEngine;

namespace Kiravo {

class Frame;

/// The application's one window.
class AppWindow : public QQuickWindow {
  Q_OBJECT
  /// The desktop draws the title bar, so each page shows the back button in its own top bar.
  Q_PROPERTY(bool backButtonVisible READ IsBackButtonVisible WRITE SetBackButtonVisible NOTIFY BackButtonVisibleChanged)
  /// One of the application's dialogs is shown; the notices that come and go by themselves keep out of its way.
  Q_PROPERTY(bool dialogShown READ IsDialogShown NOTIFY DialogShownChanged)

 public:
  AppWindow();
  ~AppWindow() override;

  static AppWindow& Current();

  /// Null until the first activation.
  Frame* Content() const { return fFrame.get(); }
  void SetContent(std::unique_ptr<Frame> frame);
  /// Destroys the frame with its pages, and whatever was laid over it.
  void Clear();

  /// Keeps a dialog or a banner for as long as the window has content, unless it is deleted before.
  QObject& AddOverlay(std::unique_ptr<QObject> overlay);

  /// Shows the window and brings it to the front.
  void Activate();
  /// Closes the window without asking the current page.
  void CloseNow();

  /// Puts `subject` before the application's name in the title; empty for none.
  void SetSubject(const QString& subject);

  bool IsBackButtonVisible() const { return fBackButtonVisible; }
  void SetBackButtonVisible(bool visible);
  Q_INVOKABLE void requestBack() { emit BackRequested(); }
  bool IsDialogShown() const { return fDialogShown; }
  void SetDialogShown(bool shown);
  /// Closes the flyouts and menus that are open, which a click elsewhere would close: a dialog that comes up is not
  /// to be shown over one.
  void CloseFlyouts();
  /// A click or a key that landed in an open flyout is being handled: a dialog that it asks for belongs to the flyout,
  /// which stays under it.
  bool IsHandlingFlyoutInput() const { return fHandlingFlyoutInput; }

 signals:
  void SizeChanged();
  void BackButtonVisibleChanged();
  void DialogShownChanged();
  /// A back button was pressed: that of a page, of the mouse or of the keyboard (also Alt+Left).
  void BackRequested();
  /// Keys that the focused control did not use. Nothing is raised while a dialog or a flyout is open.
  void KeyDown(QKeyEvent* event);
  void KeyUp(QKeyEvent* event);

 protected:
  void closeEvent(QCloseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void keyReleaseEvent(QKeyEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  bool event(QEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  bool IsPopupOpen() const;
  /// The items of the open popups that a click elsewhere closes.
  std::vector<QQuickItem*> OpenFlyouts() const;
  /// Handles an event of the pointer at `point`, or of the keyboard.
  template <class Handle>
  bool HandleInput(std::optional<QPointF> point, Handle handle);
  /// A control that was hidden while it had the keyboard would go on taking the keys unseen. They go to the nearest
  /// of the elements that hold it that is still shown.
  void TakeKeyboardFromHiddenControl();

  std::unique_ptr<Frame> fFrame;
  std::unique_ptr<QObject> fOverlays = std::make_unique<QObject>();
  bool fBackButtonVisible = false;
  bool fDialogShown = false;
  bool fClosingConfirmed = false;
  bool fHandlingFlyoutInput = false;
};

/// Markup sees the window as the singleton `AppWindow`. Qt 6.4 would make a window of its own for a class that can be
/// made without arguments, so the registration stands apart and hands it the current one.
struct AppWindowForMarkup {
  Q_GADGET
  QML_FOREIGN(Kiravo::AppWindow)
  QML_NAMED_ELEMENT(AppWindow)
  QML_SINGLETON

 public:
  static AppWindow* create(QQmlEngine*, QJSEngine*);
};

}  // namespace Kiravo
