/*
 * Gathers facts about the machine from system files, sysconf and Qt. A file that cannot be opened
 * reads as an empty line, so a name taken from it is empty and a size is zero.
 */
#include "platform/device_info.h"

#include <unistd.h>
#include <QFile>
#include <QLocale>
#include <QSettings>
#include <QStorageInfo>
#include <QVersionNumber>

#include "platform/package.h"

namespace Kiravo::DeviceInfo {
namespace {

QByteArray FirstLineOf(const QString& path) {
  QFile file(path);
  return file.open(QIODevice::ReadOnly) ? file.readLine().trimmed() : QByteArray();
}

uint64_t PageSize() { return sysconf(_SC_PAGESIZE); }

}  // namespace

QString OperatingSystemVersion() {
  QList<int> numbers = QVersionNumber::fromString(QSysInfo::kernelVersion()).segments();
  numbers.resize(4);
  return QVersionNumber(numbers).toString();
}

QString ProductName() { return QString::fromUtf8(FirstLineOf("/sys/class/dmi/id/product_name")); }

QString ProcessorArchitecture() {
  const QString architecture = QSysInfo::buildCpuArchitecture();
  if (architecture == "i386") return "x86";
  if (architecture == "x86_64") return "x64";
  return architecture.startsWith("arm") ? "ARM" : "UnKnown";
}

bool IsHandset() {
  // Text in the device tree ends with a null byte, which trimming leaves in place, so only the
  // start is compared.
  return QSettings("/etc/machine-info", QSettings::IniFormat).value("CHASSIS") == "handset" ||
         FirstLineOf("/proc/device-tree/chassis-type").startsWith("handset");
}

// The second field counts resident pages: "5000 1200" with pages of 4096 bytes gives 4915200.
uint64_t MemoryInUse() { return FirstLineOf("/proc/self/statm").split(' ').value(1).toULongLong() * PageSize(); }

uint64_t MemoryLimit() { return sysconf(_SC_PHYS_PAGES) * PageSize(); }

// An invalid volume reports -1, which would turn into a huge unsigned number.
uint64_t FreeDiskSpace() { return std::max<qint64>(QStorageInfo(Package::LocalFolder()).bytesAvailable(), 0); }

QString CultureName() { return QLocale().name().replace('_', '-'); }

QString HomeRegion() { return QLocale::territoryToCode(QLocale().territory()); }

}  // namespace Kiravo::DeviceInfo
