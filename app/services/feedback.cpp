#include "services/feedback.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWindow>

#include "platform/deployment.h"
#include "platform/desktop/launcher.h"
#include "platform/device_info.h"
#include "platform/service_locator.h"
#include "services/app_utility.h"

namespace Kiravo::AppUtility {
namespace {

QString Mebibytes(uint64_t bytes) { return QString::number(bytes >> 20); }

QString SizeText(QSize size) { return QString("%1 x %2").arg(size.width()).arg(size.height()); }

QString DescribeDevice() {
  QString lines;
  lines += "App Version: " + GetAppVersion() + '\n';
  lines += "OS Version: " + DeviceInfo::OperatingSystemVersion() + '\n';
  lines += "Device Model: " + DeviceInfo::ProductName() + '\n';
  lines += "User Memory: " + Mebibytes(DeviceInfo::MemoryInUse()) + " MB \n";
  lines += "Free Disk Space: " + Mebibytes(DeviceInfo::FreeDiskSpace()) + " MB\n";
  return lines;
}

QString DescribeView() {
  const QWindowList windows = QGuiApplication::topLevelWindows();
  const auto shown = std::find_if(windows.begin(), windows.end(), std::mem_fn(&QWindow::isVisible));
  const QWindow* window = shown != windows.end() ? *shown : nullptr;
  const QScreen* screen = window ? window->screen() : QGuiApplication::primaryScreen();
  QString lines;
  lines += "App Window Size: " + SizeText(window ? window->size() : QSize(0, 0)) + '\n';
  lines += "Screen Resolution: " + SizeText(screen->size() * screen->devicePixelRatio()) + '\n';
  lines += "Language: " + GetServerLocale() + '\n';
  lines += "Region:" + DeviceInfo::HomeRegion() + '\n';
  lines += "Processor Architecture: " + DeviceInfo::ProcessorArchitecture();
  return lines;
}

}  // namespace

Task<QString> BuildFeedbackReport() {
  const auto describeDevice = &DescribeDevice;
  const QString device = co_await RunInBackground(describeDevice);
  co_return "\n\n" + device + DescribeView();
}

Task<> SendFeedbackEmail(QString subject) {
  const QString report = co_await BuildFeedbackReport();
  Service<Launcher>().ComposeEmail(DeploymentSetting(DeploymentKey::kFeedbackMailbox), subject, report);
}

}  // namespace Kiravo::AppUtility
