#pragma once

#include <cstdint>
#include <exception>
#include <string_view>

/// Why an engine operation failed. The numbers cross the public interface, so they never change.
enum dng_error_code : int32_t {
  kErrorNone = 0,

  kErrorProgram = 100000,  ///< A broken precondition or a value out of range.
  kErrorNotImplemented = 100001,
  kErrorOptionalStep = 100002,  ///< The caller may carry on without the result.
  kErrorCancelled = 100003,
  kErrorMemoryFull = 100005,
  kErrorBadFormat = 100006,
  kErrorMatrixMath = 100007,
  kErrorOpenFile = 100008,
  kErrorReadFile = 100009,
  kErrorWriteFile = 100010,
  kErrorEndOfFile = 100011,
  kErrorDNGTooLarge = 100013,
  kErrorTIFFTooLarge = 100014,
  kErrorUnsupportedDNG = 100015,
  kErrorOverflow = 100016,

  kErrorUnsupportedColorMode = 200000,
  kErrorUnsupportedBitDepth = 200001,
  kErrorUnsupportedCompression = 200002,
  kErrorUnsupportedSize = 200003,
  kErrorNoComposite = 200004,
  kErrorAccessDenied = 200007,
  kErrorWriteAccessDenied = 200008,
  kErrorFileNotFound = 200009,
  kErrorDirectoryNotFound = 200010,
  kErrorNotAFile = 200011,
  kErrorNotADirectory = 200012,
  kErrorCreateFile = 200013,
  kErrorCreateDirectory = 200014,
  kErrorDeleteFile = 200015,
  kErrorNoScratchSystem = 200017,
  kErrorNoAdjustParameters = 200018,
  kErrorTooLargeForJPEG = 200020,
  kErrorUnsupportedRawFormat = 200022,
  kErrorRowAlignment = 200024,
  kErrorNeedsHEVC = 200026,
};

/// The engine's one exception. Handlers decide on the code alone; the text is for people reading a test failure.
class dng_exception : public std::exception {
 public:
  explicit dng_exception(dng_error_code code, std::string_view text = {}) noexcept;

  dng_error_code ErrorCode() const noexcept { return fCode; }
  const char* what() const noexcept override { return fText; }

 private:
  dng_error_code fCode;
  char fText[116];  // Held inline, because running out of memory is reported this way too.
};

class zv_h265_support_exception : public dng_exception {
 public:
  zv_h265_support_exception() noexcept : dng_exception(kErrorNeedsHEVC) {}
};

[[noreturn, gnu::cold]] void ThrowDngError(dng_error_code code, std::string_view text = {});

[[noreturn, gnu::cold]] void ThrowProgramError(std::string_view text = {});
[[noreturn, gnu::cold]] void ThrowBadFormat(std::string_view text = {});
[[noreturn, gnu::cold]] void ThrowOverflow(std::string_view text = {});

/// Raises kErrorProgram unless the condition holds.
constexpr void Require(bool condition, const char* text = "") {
  if (!condition) ThrowProgramError(text);
}

/// Raises kErrorBadFormat unless the condition holds: for what a file claims, where Require is for what code claims.
constexpr void RequireFormat(bool condition, const char* text = "") {
  if (!condition) ThrowBadFormat(text);
}

/// Within a catch block, the code of the exception being handled. A failed allocation of the standard library counts
/// as kErrorMemoryFull and any other foreign exception as kErrorProgram.
dng_error_code CurrentErrorCode() noexcept;

/// Calls the function, and returns the code of what it raised or kErrorNone.
template <class Function>
dng_error_code ErrorCodeOf(Function&& function) noexcept {
  try {
    function();
    return kErrorNone;
  } catch (...) {
    return CurrentErrorCode();
  }
}
