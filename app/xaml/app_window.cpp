/*
 * Implements the single main window, which holds the frame with the current page and the overlays
 * above it. Keys, presses and touches enter through event, where HandleInput notes whether they
 * belong to an open flyout before Qt delivers them. Keys that no item accepts go on to the page as
 * KeyDown and KeyUp, unless a popup is open, and the back key or mouse button becomes
 * BackRequested. Clear removes overlays and frame, so code that uses fFrame must allow for null.
 */
#include "xaml/app_window.h"

#include <QGuiApplication>
#include <QJSEngine>
#include <QScreen>

#include "platform/package.h"
#include "platform/service_locator.h"
#include "xaml/frame.h"
#include "xaml/theme_colours.h"

namespace Kiravo {
namespace {

constexpr QSize kMinimumSize(900, 600);
constexpr QSize kPreferredSize(1360, 820);
// A popup's close policy: the flags of a press or a release outside it or outside its parent.
constexpr int kClosesOnPressOutside = 0x1 | 0x2 | 0x4 | 0x8;

}  // namespace

AppWindow::AppWindow() {
  // Shown until the first page has been drawn.
  setColor(ThemeColour::kCanvas);
  setMinimumSize(kMinimumSize);
  // The minimum is applied last and wins over the screen: 1280 x 720 available gives 1280 x 720,
  // but 800 x 560 gives 900 x 600.
  resize(kPreferredSize.boundedTo(screen()->availableSize()).expandedTo(kMinimumSize));
  SetSubject({});
}

AppWindow::~AppWindow() = default;

AppWindow& AppWindow::Current() { return Service<AppWindow>(); }

AppWindow* AppWindowForMarkup::create(QQmlEngine*, QJSEngine*) {
  AppWindow& window = AppWindow::Current();
  // Without this the QML engine would take ownership of the singleton and delete a window that the
  // service locator provides.
  QJSEngine::setObjectOwnership(&window, QJSEngine::CppOwnership);
  return &window;
}

void AppWindow::SetContent(std::unique_ptr<Frame> frame) {
  fFrame = std::move(frame);
  fFrame->setSize(size());
  fFrame->setParentItem(contentItem());
}

void AppWindow::Clear() {
  // Replacing the parent object deletes the overlays that are still its children, and does so
  // while the frame under them exists.
  fOverlays = std::make_unique<QObject>();
  SetDialogShown(false);
  fFrame.reset();
}

QObject& AppWindow::AddOverlay(std::unique_ptr<QObject> overlay) {
  // The parent is set before the pointer is released, so the overlay has an owner throughout. It
  // may also delete itself earlier, which takes it off the parent's list.
  overlay->setParent(fOverlays.get());
  return *overlay.release();
}

void AppWindow::Activate() {
  setWindowStates(windowStates() & ~Qt::WindowMinimized);
  setVisible(true);
  raise();
  requestActivate();
  // A dialog of the desktop that blocks the window stays in front of it, or nothing could be clicked.
  if (QWindow* dialog = QGuiApplication::modalWindow(); dialog && dialog != this) {
    dialog->raise();
    dialog->requestActivate();
  }
}

void AppWindow::CloseNow() {
  // Makes closeEvent accept without asking the page, whose AllowsClosing could refuse.
  fClosingConfirmed = true;
  close();
}

void AppWindow::SetSubject(const QString& subject) {
  setTitle(subject.isEmpty() ? Package::kDisplayName : subject + " – " + Package::kDisplayName);
}

void AppWindow::SetBackButtonVisible(bool visible) {
  if (std::exchange(fBackButtonVisible, visible) != visible) emit BackButtonVisibleChanged();
}

void AppWindow::SetDialogShown(bool shown) {
  if (std::exchange(fDialogShown, shown) != shown) emit DialogShownChanged();
}

std::vector<QQuickItem*> AppWindow::OpenFlyouts() const {
  std::vector<QQuickItem*> flyouts;
  for (const QQuickItem* layer : contentItem()->childItems()) {
    // Qt's overlay and popup item classes are private, so they are recognised by name. The popup
    // itself is the item's QObject parent, not its visual one. One that closes only on Escape does
    // not count as a flyout.
    if (!layer->inherits("QQuickOverlay")) continue;
    for (QQuickItem* item : layer->childItems()) {
      const QObject* popup = item->parent();
      if (item->isVisible() && item->inherits("QQuickPopupItem") && popup &&
          popup->property("closePolicy").toInt() & kClosesOnPressOutside) {
        flyouts.push_back(item);
      }
    }
  }
  return flyouts;
}

void AppWindow::CloseFlyouts() {
  for (const QQuickItem* flyout : OpenFlyouts()) QMetaObject::invokeMethod(flyout->parent(), "close");
}

// A pointer belongs to a flyout if it lies inside one, a key if the focused item is within one.
// This is settled before handle runs, since handling may close the flyout. The old flag is put
// back afterwards, so that input handled inside other input leaves the outer answer intact.
template <class Handle>
bool AppWindow::HandleInput(std::optional<QPointF> point, Handle handle) {
  bool inFlyout = false;
  for (const QQuickItem* flyout : OpenFlyouts()) {
    if (point) {
      inFlyout |= flyout->contains(flyout->mapFromScene(*point));
    } else {
      for (const QQuickItem* item = activeFocusItem(); item && !inFlyout; item = item->parentItem())
        inFlyout = item == flyout;
    }
  }
  const bool wasInFlyout = std::exchange(fHandlingFlyoutInput, inFlyout);
  const bool handled = handle();
  fHandlingFlyoutInput = wasInFlyout;
  return handled;
}

bool AppWindow::IsPopupOpen() const {
  for (const QQuickItem* item = activeFocusItem(); item; item = item->parentItem()) {
    if (item->inherits("QQuickPopupItem")) return true;
  }
  // A modal popup may be on its way in or out, with the keyboard elsewhere for a moment.
  for (const QQuickItem* layer : contentItem()->childItems()) {
    if (!layer->inherits("QQuickOverlay")) continue;
    for (const QQuickItem* item : layer->childItems()) {
      const QObject* popup = item->parent();
      if (item->isVisible() && item->inherits("QQuickPopupItem") && popup && popup->property("modal").toBool()) {
        return true;
      }
    }
  }
  return false;
}

void AppWindow::closeEvent(QCloseEvent* event) {
  Page* page = fFrame ? fFrame->CurrentPage() : nullptr;
  event->setAccepted(fClosingConfirmed || !page || page->AllowsClosing());
}

void AppWindow::TakeKeyboardFromHiddenControl() {
  QQuickItem* control = activeFocusItem();
  QQuickItem* holder = control;
  // Climbs from the focused item to the nearest ancestor that is visible and enabled, or to the
  // content item. With no focus, or a usable focused item, nothing changes.
  while (holder && holder != contentItem() && !(holder->isVisible() && holder->isEnabled())) {
    holder = holder->parentItem();
  }
  if (!holder || holder == control) return;
  // A scope would hand it straight back to the control that it remembers.
  control->setFocus(false);
  holder->forceActiveFocus();
}

void AppWindow::keyPressEvent(QKeyEvent* event) {
  TakeKeyboardFromHiddenControl();
  // Read before the key is delivered: a key that closes the popup must not then count as one for
  // the page.
  const bool popupOpen = IsPopupOpen();
  if (!popupOpen && (event->key() == Qt::Key_Back || event->keyCombination() == (Qt::ALT | Qt::Key_Left))) {
    emit BackRequested();
    return;
  }
  QQuickWindow::keyPressEvent(event);
  if (!popupOpen && !event->isAccepted()) emit KeyDown(event);
}

void AppWindow::keyReleaseEvent(QKeyEvent* event) {
  TakeKeyboardFromHiddenControl();
  QQuickWindow::keyReleaseEvent(event);
  if (!IsPopupOpen() && !event->isAccepted()) emit KeyUp(event);
}

void AppWindow::mousePressEvent(QMouseEvent* event) {
  if (event->button() == Qt::BackButton && !IsPopupOpen()) {
    emit BackRequested();
  } else {
    QQuickWindow::mousePressEvent(event);
  }
}

bool AppWindow::event(QEvent* event) {
  switch (event->type()) {
    case QEvent::KeyPress:
    case QEvent::KeyRelease: return HandleInput({}, [&] { return QQuickWindow::event(event); });
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::TouchBegin:
    case QEvent::TouchEnd: {
      auto& pointer = static_cast<QPointerEvent&>(*event);
      // A touch event without points has no position to test, so it goes straight to Qt.
      if (pointer.pointCount() == 0) break;
      return HandleInput(pointer.point(0).scenePosition(), [&] { return QQuickWindow::event(event); });
    }
    default: break;
  }
  return QQuickWindow::event(event);
}

void AppWindow::resizeEvent(QResizeEvent* event) {
  QQuickWindow::resizeEvent(event);
  // The constructor's resize comes before SetContent, and Clear removes the frame, so there may be
  // none to fit.
  if (fFrame) fFrame->setSize(event->size());
  emit SizeChanged();
}

}  // namespace Kiravo
