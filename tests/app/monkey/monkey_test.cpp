// Random clicks, drags, wheel turns and keys all over the window, from a seed, so that any failure can be replayed.
//
// Without settings the test runs a short fixed course on pictures of its own. A longer run is made by hand, with a
// seed, a number of events and a folder of pictures, as in
// KIRAVO_MONKEY_SEED=7 KIRAVO_MONKEY_EVENTS=5000 KIRAVO_MONKEY_PICTURES=../shared/pictures/photos app_monkey_tests.
// The pictures are copied into the test's own folder first; the application never sees the originals. In the
// sanitised build, leaks are looked for with ASAN_OPTIONS=fast_unwind_on_malloc=0, so that the stacks reach through Qt,
// and LSAN_OPTIONS=suppressions=tests/app/monkey/qt_caches.supp.

#include <QtTest/qtestkeyboard.h>
#include <QtTest/qtestmouse.h>
#include <QDirIterator>

#include <array>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <mutex>
#include <random>
#include <thread>

#include "edit/edit_page_view_model.h"
#include "harness/app_test.h"
#include "services/new_image_data.h"

namespace test {
namespace {

using namespace Kiravo;

constexpr unsigned kDefaultSeed = 1;
constexpr int kDefaultEvents = 300;
/// Each round starts the application again, in one of the ways that a user starts it.
constexpr int kEventsPerRound = 150;
/// Far longer than any single step takes, even in a sanitised build with a large photograph.
constexpr std::chrono::minutes kHangTime(2);
constexpr int kRecentEvents = 16;
constexpr int kMostPictures = 12;

/// Ends the process, saying what was done last, when the test stops making progress.
class Watchdog {
 public:
  Watchdog() : fThread([this](std::stop_token stop) { Watch(stop); }) {}
  ~Watchdog() {
    fThread.request_stop();
    fWake.notify_all();
  }

  void Note(std::string event) {
    const std::lock_guard lock(fMutex);
    fRecent[fCount++ % kRecentEvents] = std::move(event);
  }

 private:
  void Watch(const std::stop_token& stop) {
    std::unique_lock lock(fMutex);
    while (!stop.stop_requested()) {
      const uint64_t count = fCount;
      if (fWake.wait_for(lock, stop, kHangTime, [&] { return fCount != count; }) || stop.stop_requested()) continue;
      std::fprintf(stderr, "The window stopped answering. The last events, oldest first:\n");
      for (uint64_t i = count > kRecentEvents ? count - kRecentEvents : 0; i < count; ++i) {
        std::fprintf(stderr, "  %llu %s\n", static_cast<unsigned long long>(i), fRecent[i % kRecentEvents].c_str());
      }
      std::abort();
    }
  }

  std::mutex fMutex;
  std::condition_variable_any fWake;
  uint64_t fCount = 0;
  std::array<std::string, kRecentEvents> fRecent;
  std::jthread fThread;
};

unsigned SettingOr(const char* name, unsigned fallback) {
  bool valid = false;
  const unsigned value = qEnvironmentVariable(name).toUInt(&valid);
  return valid ? value : fallback;
}

/// Whether a user could aim at the item: a control, or something that takes the pointer.
bool IsTarget(const QQuickItem& item) {
  return item.isEnabled() && (item.inherits("QQuickControl") || item.inherits("QQuickMouseArea") ||
                              item.inherits("QQuickTextInput") || item.acceptedMouseButtons() != Qt::NoButton);
}

void CollectTargets(QQuickItem& item, QList<QRectF>& targets) {
  if (!item.isVisible() || item.opacity() == 0) return;
  if (IsTarget(item) && item.width() > 0 && item.height() > 0) {
    targets << item.mapRectToScene(item.boundingRect());
  }
  for (QQuickItem* child : item.childItems()) CollectTargets(*child, targets);
}

class Monkey : public AppTest {
 protected:
  Monkey() : fRandom(SettingOr("KIRAVO_MONKEY_SEED", kDefaultSeed)) {
    // What libraries say under random input is no fault of ours; warnings about our markup still fail the test.
    TolerateWarnings();
    WritePictures();
  }

  void Run(int events) {
    for (int event = 0; event < events; ++event) {
      if (event % kEventsPerRound == 0) StartRound(event / kEventsPerRound);
      if (!Window().isVisible()) Restart();
      OfferFiles();
      Act();
      if (HasFailure()) {
        ADD_FAILURE() << "after event " << event << " of seed " << SettingOr("KIRAVO_MONKEY_SEED", kDefaultSeed);
        return;
      }
    }
    WaitUntilEngineIdle();
  }

  QStringList fPictures;

 private:
  int Below(int count) { return int(fRandom() % unsigned(count)); }
  bool OneIn(int count) { return Below(count) == 0; }

  void WritePictures() {
    QDir().mkpath(ScratchPath("pictures"));
    const QString source = qEnvironmentVariable("KIRAVO_MONKEY_PICTURES");
    if (!source.isEmpty()) {
      QDirIterator files(source, {"*.jpg", "*.jpeg", "*.png", "*.tif", "*.tiff", "*.dng"}, QDir::Files,
                         QDirIterator::Subdirectories);
      for (int copied = 0; files.hasNext() && copied < kMostPictures; ++copied) {
        const QFileInfo file = files.nextFileInfo();
        const QString copy = ScratchPath("pictures/" + file.fileName());
        EXPECT_TRUE(QFile::copy(file.filePath(), copy));
        QFile(copy).setPermissions(QFile::ReadOwner | QFile::WriteOwner);
        fPictures << copy;
      }
    }
    if (!fPictures.isEmpty()) return;
    // Red, green, blue and yellow quarters over a ramp, in two formats and both ways up.
    for (const QSize size : {QSize(1200, 800), QSize(600, 900)}) {
      QImage picture(size, QImage::Format_RGB32);
      for (int y = 0; y < size.height(); ++y) {
        for (int x = 0; x < size.width(); ++x) {
          constexpr QRgb kQuarters[2][2] = {{0xA03828, 0x409038}, {0x3048A0, 0xA89838}};
          const QRgb shade = 0x010101 * (40 * x / size.width());
          picture.setPixel(x, y, 0xFF000000 | (kQuarters[2 * y / size.height()][2 * x / size.width()] + shade));
        }
      }
      for (const char* format : {"jpg", "png"}) {
        fPictures << ScratchPath(QString("pictures/%1x%2.%3").arg(size.width()).arg(size.height()).arg(format));
        EXPECT_TRUE(picture.save(fPictures.back(), nullptr, 90));
      }
    }
  }

  QString AnyPicture() { return fPictures[Below(int(fPictures.size()))]; }

  /// A fresh install first, then as a returning user, with or without a picture to open.
  void StartRound(int round) {
    if (round > 0) Quit();
    QStringList arguments;
    if (round > 0 && !OneIn(3)) arguments << AnyPicture();
    Note(QString("start %1").arg(arguments.join(' ')));
    Start(arguments);
  }

  /// Whatever a picker asks for, it is given a picture to open or a place to save, all in the test's folder.
  void OfferFiles() {
    if (!fDesktop.pickedFiles.isEmpty()) return;
    fDesktop.pickedFiles << (OneIn(2) ? AnyPicture() : ScratchPath(QString("saved/%1.jpg").arg(Below(4))));
    fDesktop.printToPdf = OneIn(4) ? ScratchPath("printed.pdf") : QString();
  }

  QPoint AnyPoint() { return {Below(Window().width()), Below(Window().height())}; }

  /// A point inside something that takes input, or anywhere when nothing does.
  QPoint AimedPoint() {
    QList<QRectF> targets;
    CollectTargets(*Window().contentItem(), targets);
    const QRectF window(QPointF(), Window().size());
    targets.removeIf([&](const QRectF& target) { return !target.intersects(window); });
    if (targets.isEmpty()) return AnyPoint();
    const QRectF target = targets[Below(int(targets.size()))].intersected(window);
    const auto within = [&](double start, double length) { return int(start + length * Below(1000) / 1000); };
    return {within(target.x(), target.width()), within(target.y(), target.height())};
  }

  QPoint SomePoint() { return OneIn(3) ? AnyPoint() : AimedPoint(); }

  /// Mostly clicks and keys, as a user gives them.
  void Act() {
    const int roll = Below(100);
    if (roll < 30) return Tap(SomePoint());
    if (roll < 34) return Note("right click"), Click(SomePoint(), Qt::RightButton);
    if (roll < 38) return DoubleTap(SomePoint());
    if (roll < 52) return Swipe(SomePoint(), OneIn(2) ? AnyPoint() : SomePoint());
    if (roll < 62) return Turn(SomePoint());
    if (roll < 86) return PressAnyKey();
    if (roll < 90) return Note("type"), Type(QString("ab1 .").left(1 + Below(5)));
    if (roll < 94) return ResizeOrClose();
    Note("wait");
    WaitUntilEngineIdle();
  }

  void Tap(QPoint point) {
    Note(QString("click %1,%2").arg(point.x()).arg(point.y()));
    Click(point);
  }

  void DoubleTap(QPoint point) {
    Note(QString("double click %1,%2").arg(point.x()).arg(point.y()));
    QTest::mouseDClick(&Window(), Qt::LeftButton, {}, point);
    Settle();
  }

  void Swipe(QPoint from, QPoint to) {
    Note(QString("drag %1,%2 to %3,%4").arg(from.x()).arg(from.y()).arg(to.x()).arg(to.y()));
    Drag(from, to, 1 + Below(12));
  }

  void Turn(QPoint point) {
    const int notches = (1 + Below(3)) * (OneIn(2) ? 1 : -1);
    const Qt::KeyboardModifiers modifiers = OneIn(3) ? Qt::ControlModifier : Qt::NoModifier;
    Note(QString("wheel %1 at %2,%3 with %4").arg(notches).arg(point.x()).arg(point.y()).arg(int(modifiers)));
    Wheel(point, notches, modifiers);
  }

  void PressAnyKey() {
    static const QKeyCombination kKeys[] = {Qt::Key_Tab,
                                            Qt::SHIFT | Qt::Key_Backtab,
                                            Qt::Key_Return,
                                            Qt::Key_Escape,
                                            Qt::Key_Space,
                                            Qt::Key_Left,
                                            Qt::Key_Right,
                                            Qt::Key_Up,
                                            Qt::Key_Down,
                                            Qt::Key_Home,
                                            Qt::Key_End,
                                            Qt::Key_PageUp,
                                            Qt::Key_PageDown,
                                            Qt::Key_Delete,
                                            Qt::Key_Backspace,
                                            Qt::Key_Back,
                                            Qt::ALT | Qt::Key_Left,
                                            Qt::CTRL | Qt::Key_S,
                                            Qt::CTRL | Qt::Key_P,
                                            Qt::CTRL | Qt::Key_Z,
                                            Qt::CTRL | Qt::Key_Y,
                                            Qt::CTRL | Qt::SHIFT | Qt::Key_Z,
                                            Qt::CTRL | Qt::Key_Plus,
                                            Qt::CTRL | Qt::Key_Minus,
                                            Qt::CTRL | Qt::Key_Equal,
                                            Qt::CTRL | Qt::Key_0,
                                            Qt::CTRL | Qt::Key_Left,
                                            Qt::CTRL | Qt::Key_Right,
                                            Qt::Key_F1,
                                            Qt::Key_F5,
                                            Qt::Key_F11,
                                            Qt::Key_Menu};
    const QKeyCombination key = kKeys[Below(std::size(kKeys))];
    Note(QString("key %1").arg(key.toCombined()));
    Press(key);
  }

  void ResizeOrClose() {
    if (OneIn(4)) {
      Note("close");
      Window().close();
      Settle();
      return;
    }
    const int width = 900 + Below(1020);
    const int height = 600 + Below(480);
    Note(QString("resize %1x%2").arg(width).arg(height));
    Resize(width, height);
  }

  /// Lets the engine finish what it was asked; it must, whatever the window was put through. Only the watchdog decides
  /// that it has waited too long, since a large photograph takes long in a sanitised build.
  void WaitUntilEngineIdle() {
    if (!Window().isVisible() || CurrentPageType() != kEditPageType) return Settle();
    EditPageViewModel& page = Service<EditPageViewModel>();
    while (!WaitUntil([&] { return page.Queue().IsIdle(); })) {
    }
    Settle();
  }

  void Note(const QString& event) { fWatchdog.Note(event.toStdString()); }

  std::mt19937 fRandom;
  Watchdog fWatchdog;
};

TEST_F(Monkey, RandomInputLeavesTheApplicationWorking) {
  const int events = int(SettingOr("KIRAVO_MONKEY_EVENTS", kDefaultEvents));
  Run(events);
  if (HasFailure()) return;

  // Whatever was done, the application still opens and shows a picture.
  Quit();
  SkipFirstRun();
  Start({fPictures.front()});
  EXPECT_TRUE(
      WaitUntil([] { return CurrentPageType() == kEditPageType && Service<EditPageViewModel>().HasPicture(); }));
}

}  // namespace
}  // namespace test
