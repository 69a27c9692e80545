#include "foundation/platform/log.h"

#include <array>
#include <atomic>
#include <cstdarg>

#include "foundation/threads/mutex.h"

namespace {

struct Log {
  dng_mutex mutex{"zv_logs", 0x70200001};
  LogCallback callback;
  std::atomic<bool> hasCallback = false;
};

/// Never destroyed, because workers may still log while the process exits.
Log& TheLog() {
  static auto& log = *new Log;
  return log;
}

[[gnu::format(printf, 1, 0)]] int LogFormatted(const char* format, std::va_list arguments) {
  if (!TheLog().hasCallback) return 0;
  std::array<char, 16384> text;
  const int length = std::vsnprintf(text.data(), text.size(), format, arguments);
  if (length < 0) return -1;
  WriteLogLine(text.data());
  return length;
}

}  // namespace

void SetLogCallback(LogCallback callback) {
  Log& log = TheLog();
  const dng_lock_mutex lock(log.mutex);
  log.callback = std::move(callback);
  log.hasCallback = log.callback != nullptr;
}

void WriteLogLine(std::string_view text) {
  Log& log = TheLog();
  const dng_lock_mutex lock(log.mutex);
  if (log.callback) log.callback(text);
}

int LogPrintf(const char* format, ...) {
  std::va_list arguments;
  va_start(arguments, format);
  const int length = LogFormatted(format, arguments);
  va_end(arguments);
  return length;
}

int LogFilePrintf(std::FILE* file, const char* format, ...) {
  std::va_list arguments;
  va_start(arguments, format);
  const bool toLog = file == stdout || file == stderr;
  const int length = toLog ? LogFormatted(format, arguments) : std::vfprintf(file, format, arguments);
  va_end(arguments);
  return length;
}
