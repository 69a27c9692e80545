#include <gmock/gmock.h>

#include "platform/application.h"
#include "shell/app.h"
#include "support/temporary_folder.h"
#include "support/test_run.h"

int main(int argc, char** argv) {
  const test::TemporaryHome home;
  // The tests need no display, and must not reach the user's desktop.
  qputenv("QT_QPA_PLATFORM", qEnvironmentVariable("KIRAVO_TEST_PLATFORM", "offscreen").toLocal8Bit());
  if (!qEnvironmentVariableIsSet("KIRAVO_TEST_PLATFORM")) qputenv("QT_QUICK_BACKEND", "software");
  qputenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent");
  qputenv("LC_ALL", "C.UTF-8");

  // The web engine has no graphics processor here and nothing to reach beyond this machine.
  qputenv("QTWEBENGINE_CHROMIUM_FLAGS", "--disable-gpu --disable-quic");

  testing::InitGoogleMock(&argc, argv);
  QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
  const Kiravo::Application process(argc, argv);
  Kiravo::App::ConfigureProcess();
  return test::RunAllTests();
}
