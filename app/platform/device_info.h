#pragma once

#include <QString>

#include <cstdint>

/// Facts about the machine. Safe on any thread.
namespace Kiravo::DeviceInfo {

/// The kernel's version as four numbers joined by points.
QString OperatingSystemVersion();
QString ProductName();
/// "x86", "x64", "ARM" or "UnKnown".
QString ProcessorArchitecture();

/// Whether the machine is a telephone, by what the system says of its chassis.
bool IsHandset();

/// The resident memory of this process, in bytes.
uint64_t MemoryInUse();
/// The memory installed, in bytes.
uint64_t MemoryLimit();
/// The bytes free on the volume of the local folder.
uint64_t FreeDiskSpace();

/// The user's language and region, such as "de-DE".
QString CultureName();
/// The two capital letters of the user's region.
QString HomeRegion();

}  // namespace Kiravo::DeviceInfo
