// The application's files of waiting tasks, as a queue and as a pending state; the first byte chooses which. The
// readers refuse a file only with std::runtime_error, which the application catches, and what they read must come
// back the same from the file that it is written to.

#include <cstdlib>
#include <stdexcept>

#include "accounts/sharing/task_queue_files.h"

namespace {

using namespace Kiravo;

bool operator==(const TaskQueue& a, const TaskQueue& b) {
  return a.Slots() == b.Slots() && a.Head() == b.Head() && a.Count() == b.Count() && a.Tail() == b.Tail() &&
         a.Version() == b.Version();
}

template <class Read, class Write>
void ReadWrittenBack(const QByteArray& contents, Read read, Write write) {
  try {
    const auto first = read(contents);
    if (!(read(write(first)) == first)) std::abort();
  } catch (const std::runtime_error&) {
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const QByteArray contents(reinterpret_cast<const char*>(data + 1), static_cast<qsizetype>(size - 1));
  if (data[0] % 2 == 0) {
    ReadWrittenBack(contents, ReadQueueXml, WriteQueueXml);
  } else {
    ReadWrittenBack(contents, ReadPendingStateXml, WritePendingStateXml);
  }
  return 0;
}
