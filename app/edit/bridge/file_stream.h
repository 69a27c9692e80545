#pragma once

#include <QFile>

#include <mutex>

#include "velmora/types.h"

namespace Kiravo {

/// A file as the engine reads it. One that cannot be opened is empty.
class FileStream : public Velmora::IRandomAccessStream {
 public:
  explicit FileStream(const QString& path) : fFile(path) {
    if (fFile.open(QIODevice::ReadOnly | QIODevice::Unbuffered)) fSize = fFile.size();
  }

  uint64_t Size() override { return fSize; }

  bool ReadAt(uint64_t offset, std::span<uint8_t> bytes) override {
    const std::lock_guard lock(fMutex);
    return fFile.isOpen() && fFile.seek(qint64(offset)) &&
           fFile.read(reinterpret_cast<char*>(bytes.data()), std::ssize(bytes)) == std::ssize(bytes);
  }

 private:
  std::mutex fMutex;
  QFile fFile;
  uint64_t fSize = 0;
};

}  // namespace Kiravo
