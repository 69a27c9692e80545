#pragma once

#include <exception>
#include <new>

#include "velmora/jpeg.h"

namespace ZQJPEG::Impl {

/// Carries every failure inside the codec; the C interface and the task entries turn it back into its code.
class Exception : public std::exception {
 public:
  explicit Exception(ZQJPEGError code) : fCode(code) {}

  ZQJPEGError Code() const { return fCode; }
  const char* what() const noexcept override;

 private:
  ZQJPEGError fCode;
};

[[noreturn]] void ThrowError(ZQJPEGError code);

inline void Require(bool condition, ZQJPEGError code) {
  if (!condition) [[unlikely]]
    ThrowError(code);
}

/// Runs `work` and returns 0, or the code of what it raised.
ZQJPEGError ResultOf(auto&& work) noexcept {
  try {
    work();
    return eZQJPEGErrorNone;
  } catch (const Exception& exception) {
    return exception.Code();
  } catch (const std::bad_alloc&) {
    return eZQJPEGErrorInsufficientMemory;
  } catch (...) {
    return eZQJPEGErrorUnknown;
  }
}

}  // namespace ZQJPEG::Impl
