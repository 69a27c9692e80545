#pragma once

#include <string>
#include <string_view>
#include <thread>

/// A named operating-system thread whose body is Run.
class zv_thread {
 public:
  explicit zv_thread(std::string_view name = "zv_sdk") : fName(name) {}
  virtual ~zv_thread() = default;

  /// Raises kErrorMemoryFull when the system has no thread to give.
  void Start();
  bool IsStarted() const { return fThread.joinable(); }

 protected:
  virtual void Run() = 0;

  /// Waits for Run to return. A subclass ends its loop and calls this in its destructor, while its members still exist.
  void Join();

 private:
  std::string fName;
  std::jthread fThread;
};

/// The name that debuggers and profilers show; the system keeps its first 15 bytes.
void SetCurrentThreadName(std::string_view name);
