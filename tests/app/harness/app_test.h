#pragma once

#include <gmock/gmock.h>
#include <QImage>
#include <QKeyCombination>
#include <QQuickItem>

#include <functional>
#include <memory>
#include <ostream>

#include "harness/fake_desktop.h"
#include "shell/app.h"
#include "shell/kiravo_types.h"
#include "support/temporary_folder.h"
#include "xaml/app_window.h"

inline void PrintTo(const QString& text, std::ostream* stream) { *stream << '"' << text.toStdString() << '"'; }
inline void PrintTo(const QVariant& value, std::ostream* stream) { PrintTo(value.toString(), stream); }

namespace test {

/// Turns the event loop until the condition holds. Gives up, answering false, after many seconds.
[[nodiscard]] bool WaitUntil(const std::function<bool()>& condition);

/// Turns the event loop until the task has ended, and gives its result.
template <class T>
T Await(Kiravo::Task<T> task) {
  if (!WaitUntil([&] { return task.isReady(); })) throw std::runtime_error("The task never ended");
  return task.operator co_await().await_resume();
}

/// The whole application in a home folder of its own, on a fake desktop, driven by real pointer and key events.
/// Any warning, those of QML included, fails the test. The services can be used before `Start`.
///
/// An element is named by its object name, its text or its accessible name; only visible ones count, and of several
/// the one on top.
class AppTest : public testing::Test {
 protected:
  AppTest();
  ~AppTest() override;

  /// Gives a deployment setting a value; before `Start`.
  void Configure(const QString& setting, const QString& value);
  /// Stores what an installation has stored once its user has been through the first run.
  static void SkipFirstRun();

  /// Starts the application as its command line would, and waits for the window.
  void Start(const QStringList& arguments = {});
  /// Ends the application, if it runs, and leaves fresh services over the same files.
  void Quit();
  void Restart(const QStringList& arguments = {});

  Kiravo::App& Application() { return *fApp; }
  static Kiravo::AppWindow& Window() { return Kiravo::AppWindow::Current(); }
  static QString CurrentPageType();
  static void Resize(int width, int height);

  /// Delivers what is queued and lets the window lay out and draw a frame.
  static void Settle();
  /// Whether the element is there now.
  static bool Shows(const QString& name);
  /// Waits for the element; throws when it does not come.
  static QQuickItem& Find(const QString& name);
  /// A point of the window, given as fractions of the element's width and height.
  static QPoint PointIn(const QString& name, QPointF fraction = {0.5, 0.5});

  /// Also answers a dialog: `Click("Save")`.
  static void Click(const QString& name) { Click(PointIn(name)); }
  static void Click(QPoint point, Qt::MouseButton button = Qt::LeftButton);
  static void Drag(QPoint from, QPoint to, int moves = 8);
  static void Wheel(QPoint point, int notches, Qt::KeyboardModifiers modifiers = {});
  static void Press(QKeyCombination key);
  static void Type(const QString& text);

  /// What the window shows. With KIRAVO_SCREENSHOTS set to a folder, it is also saved there, at rest.
  static QImage Screenshot(const QString& name);

  /// Requires a warning that contains the text, instead of failing on it.
  void ExpectWarning(const QString& text) { fExpectedWarnings << text; }
  /// Lets the test pass whatever libraries warn about; warnings about our markup still fail it.
  void TolerateWarnings() { fTolerant = true; }

  /// A path in a folder that the test may fill.
  QString ScratchPath(const QString& name) const;

  FakeDesktop fDesktop;
  /// The table that the application starts with; a test may put one of its own in front.
  const Kiravo::XamlTypeTable* fTypes = &Kiravo::KiravoTypes();

 private:
  void PrepareServices();

  TemporaryHome fHome;
  QHash<QString, QString> fDeployment;
  QStringList fExpectedWarnings;
  bool fTolerant = false;
  std::unique_ptr<Kiravo::App> fApp;
};

}  // namespace test
