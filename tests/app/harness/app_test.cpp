/*
 * Runs the application inside the test process and drives it with synthetic mouse, wheel and key
 * events. The constructor installs the message handler and prepares the services, Start creates
 * the App and waits for its window, and the destructor quits and turns the collected warnings into
 * failures. Elements are looked up by walking the visible item tree from the top down, and each
 * input method ends in Settle so that the next step meets an up-to-date window. Quit always leaves
 * newly registered services behind, which is what lets Restart call Start straight after it.
 */
#include "harness/app_test.h"

#include <QtTest/qtestkeyboard.h>
#include <QtTest/qtestmouse.h>
#include <QAccessible>

#include <mutex>

#include "platform/deployment.h"
#include "services/app_utility.h"
#include "services/application_settings.h"
#include "xaml/frame.h"

namespace test {
namespace {

using namespace Kiravo;

constexpr int kPatienceMilliseconds = 20'000;
/// Longer than any transition of the theme.
constexpr int kRestMilliseconds = 500;

// Qt calls the message handler on whichever thread logs, so appending needs the lock.
std::mutex gWarningsMutex;
QStringList gWarnings;

void RecordWarning(QtMsgType type, const QMessageLogContext&, const QString& message) {
  // The windowless platform reports what it cannot do for a window.
  if (message.startsWith("This plugin does not support")) return;
  // The web engine's own types draw a complaint from the markup engine, and it draws without a graphics processor.
  if (message.endsWith("You should not use it as a QML type.") ||
      message.trimmed() == "No suitable graphics backend found") {
    return;
  }
  // Qt's own network and socket waits report a wait whose time ran out before its timer started, which a busy machine
  // brings about now and then; every timer of ours has a fixed interval.
  if (message == "QObject::startTimer: Timers cannot have negative intervals") return;
  // Warnings and critical messages are kept for the destructor to report; the rest go straight to
  // stderr.
  if (type == QtWarningMsg || type == QtCriticalMsg) {
    const std::lock_guard lock(gWarningsMutex);
    gWarnings << message;
  } else {
    fprintf(stderr, "%s\n", qPrintable(message));
  }
}

bool HasName(QQuickItem& item, const QString& name) {
  if (item.objectName() == name) return true;
  // The text of an icon is the name of its symbol.
  if (item.property("text").toString() == name && !item.property("name").isValid()) return true;
  // Accessible names count only for controls and text inputs; other items must match by object
  // name or text.
  if (!item.inherits("QQuickControl") && !item.inherits("QQuickTextInput")) return false;
  const QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(&item);
  return accessible && accessible->text(QAccessible::Name) == name;
}

/// A tooltip repeats the name of its control and comes up on a timer, above it; it is never what a test means.
bool IsToolTip(QQuickItem& item) {
  if (!item.inherits("QQuickPopupItem")) return false;
  const QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(&item);
  return accessible && accessible->role() == QAccessible::ToolTip;
}

QQuickItem* FindTopmost(QQuickItem& item, const QString& name) {
  // Ends the search for the whole subtree, so nothing inside a hidden item or a tooltip can be
  // found.
  if (!item.isVisible() || IsToolTip(item)) return nullptr;
  if (HasName(item, name)) return &item;
  QList<QQuickItem*> children = item.childItems();
  // The stable sort keeps siblings of equal z in their order, and the loop then walks backwards,
  // so the one painted last is tried first. With z values 0, 1, 0 the visits go second, third,
  // first.
  std::stable_sort(children.begin(), children.end(), [](auto* a, auto* b) { return a->z() < b->z(); });
  for (auto child = children.rbegin(); child != children.rend(); ++child) {
    if (QQuickItem* found = FindTopmost(**child, name)) return found;
  }
  return nullptr;
}

}  // namespace

bool WaitUntil(const std::function<bool()>& condition) { return QTest::qWaitFor(condition, kPatienceMilliseconds); }

AppTest::AppTest() {
  qInstallMessageHandler(RecordWarning);
  // Keeps formatted numbers and dates independent of the machine's own locale.
  QLocale::setDefault(QLocale("en_US"));
  // A test without the harness, such as a tool's, may have left services that know nothing of this desktop.
  ServiceLocator::Default().Reset();
  PrepareServices();
}

AppTest::~AppTest() {
  Quit();
  // Quit has registered services again, with a factory that captures this fixture; they must go
  // before the fixture does.
  ServiceLocator::Default().Reset();
  qInstallMessageHandler(nullptr);
  for (const QString& expected : fExpectedWarnings) {
    const auto isExpected = [&](const QString& warning) { return warning.contains(expected); };
    // Takes expected warnings out before the rest become failures, and fails as well when an
    // expected one never came.
    if (gWarnings.removeIf(isExpected) == 0) ADD_FAILURE() << "Missing warning: " << expected.toStdString();
  }
  if (fTolerant) gWarnings = gWarnings.filter("qrc:");
  gWarnings.removeDuplicates();
  // The exchange empties the global list, so the next test does not inherit these warnings.
  for (const QString& warning : std::exchange(gWarnings, {})) ADD_FAILURE() << "Warning: " << warning.toStdString();
}

void AppTest::PrepareServices() {
  fDesktop.Install();
  // The factory copies fDeployment when it runs, so configured values carry over when Quit
  // registers the services anew.
  ServiceLocator::Default().Register<Deployment>([this] { return std::make_shared<Deployment>(fDeployment); });
}

void AppTest::Configure(const QString& setting, const QString& value) {
  fDeployment[setting] = value;
  // Assigns into the existing service, so that references to it see the new setting too.
  Service<Deployment>() = Deployment(fDeployment);
}

void AppTest::SkipFirstRun() {
  SetApplicationSettingsForKey(SettingKey::kAppInstance, "1");
  SetApplicationSettingsForKey(SettingKey::kIsNewUser, kNo);
  SetApplicationSettingsForKey(SettingKey::kOnboardingShownVersion, AppUtility::GetAppVersion());
}

void AppTest::Start(const QStringList& arguments) {
  fApp = std::make_unique<App>(*fTypes);
  Window().resize(1360, 820);
  fApp->Activate(arguments);
  if (!WaitUntil([] { return Window().isExposed() && Window().isActive(); })) throw std::runtime_error("No window");
  Settle();
}

void AppTest::Quit() {
  // The order matters: background work ends first, then its queued results are delivered while the
  // application still exists, and the services are reset only after the application is gone.
  QThreadPool::globalInstance()->waitForDone();
  QCoreApplication::processEvents();
  fApp.reset();
  ServiceLocator::Default().Reset();
  PrepareServices();
}

void AppTest::Restart(const QStringList& arguments) {
  Quit();
  Start(arguments);
}

QString AppTest::CurrentPageType() { return Window().Content()->CurrentPageType(); }

void AppTest::Resize(int width, int height) {
  Window().resize(width, height);
  Settle();
}

void AppTest::Settle() {
  QCoreApplication::processEvents();
  bool drawn = false;
  // The connection ends with this object when the function returns, so no later frame can write to
  // the local flag.
  const QObject receiver;
  QObject::connect(&Window(), &QQuickWindow::afterAnimating, &receiver, [&drawn] { drawn = true; });
  Window().update();
  // A window that is not exposed may never animate a frame, so that ends the wait as well.
  EXPECT_TRUE(WaitUntil([&drawn] { return drawn || !Window().isExposed(); }));
}

bool AppTest::Shows(const QString& name) { return FindTopmost(*Window().contentItem(), name) != nullptr; }

QQuickItem& AppTest::Find(const QString& name) {
  QQuickItem* item = nullptr;
  const auto isLaidOut = [&] {
    if (!Shows(name)) return false;
    Settle();
    // Looked up again because settling delivers events, which may have replaced or hidden the item
    // seen before.
    item = FindTopmost(*Window().contentItem(), name);
    return item != nullptr;
  };
  if (!WaitUntil([&] { return item || isLaidOut(); })) {
    Screenshot("not_found");
    throw std::runtime_error("The window does not show \"" + name.toStdString() + '"');
  }
  return *item;
}

QPoint AppTest::PointIn(const QString& name, QPointF fraction) {
  const QQuickItem& item = Find(name);
  // For an unscaled item of 100 by 40 at (10, 20) in the scene, the default fraction gives (60,
  // 40).
  return item.mapToScene({item.width() * fraction.x(), item.height() * fraction.y()}).toPoint();
}

void AppTest::Click(QPoint point, Qt::MouseButton button) {
  QTest::mouseMove(&Window(), point);
  QTest::mouseClick(&Window(), button, {}, point);
  Settle();
}

void AppTest::Drag(QPoint from, QPoint to, int moves) {
  QTest::mouseMove(&Window(), from);
  QTest::mousePress(&Window(), Qt::LeftButton, {}, from);
  // Moves in equal steps that end exactly on the target: over 80 pixels with 8 moves, the pointer
  // stops at 10, 20 and so on up to 80.
  for (int move = 1; move <= moves; ++move) QTest::mouseMove(&Window(), from + (to - from) * move / moves);
  QTest::mouseRelease(&Window(), Qt::LeftButton, {}, to);
  Settle();
}

void AppTest::Wheel(QPoint point, int notches, Qt::KeyboardModifiers modifiers) {
  QTest::mouseMove(&Window(), point);
  // A notch is 120 units of angle delta, so 2 notches send 240 and a negative count turns the
  // other way.
  QWheelEvent event(point, Window().mapToGlobal(point), {}, {0, notches * QWheelEvent::DefaultDeltasPerStep}, {},
                    modifiers, Qt::NoScrollPhase, false);
  QCoreApplication::sendEvent(&Window(), &event);
  Settle();
}

void AppTest::Press(QKeyCombination key) {
  QTest::keyClick(&Window(), key.key(), key.keyboardModifiers());
  Settle();
}

void AppTest::Type(const QString& text) {
  // Only Latin-1 text can be typed, since toLatin1 gives 0 for any other character.
  for (const QChar character : text) QTest::keyClick(&Window(), character.toLatin1());
  Settle();
}

QImage AppTest::Screenshot(const QString& name) {
  const QString folder = qEnvironmentVariable("KIRAVO_SCREENSHOTS");
  // The rest lets transitions finish, and is spent only when pictures are being saved.
  if (!folder.isEmpty()) QTest::qWait(kRestMilliseconds);
  const QImage picture = Window().grabWindow();
  if (!folder.isEmpty() && QDir().mkpath(folder)) picture.save(folder + '/' + name + ".png");
  return picture;
}

QString AppTest::ScratchPath(const QString& name) const { return QString::fromStdString(fHome.Path()) + '/' + name; }

}  // namespace test
