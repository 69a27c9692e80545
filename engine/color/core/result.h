#pragma once

#include <cstdint>
#include <exception>

#include "foundation/core/byte_order.h"

/// How an operation of the colour engine ended. A host's scratch callbacks may add codes of their own.
enum class HuxResult : uint32_t {
  kOK = 0,
  kBadParameter = FourCC("parm"),
  kGeneral = FourCC("gen "),
  kUnknownOption = FourCC("uOpt"),
  kUnknownBuiltIn = FourCC("uPrC"),
  kUnsupportedProfile = FourCC("uPro"),
  kBadProfile = FourCC("bPro"),
  kBadDescription = FourCC("bDes"),
  kNoUnicode = FourCC("noU "),
  kTextOverflow = FourCC("strO"),
  kBadConcatenation = FourCC("bCat"),
  kUnsupportedLayout = FourCC("uPac"),
  kMisaligned = FourCC("alig"),
  kEndOfStream = FourCC("eof "),
  kMemoryFull = FourCC("memF"),
  kStackFull = FourCC("stkF"),  ///< A worker had too little stack left for a conversion.
  kScratchFailed = FourCC("scrF"),
  kAborted = FourCC("abrt"),
};

/// Failures that say nothing about the profile at hand, and that no fallback may swallow.
constexpr bool IsResourceFailure(HuxResult result) {
  return result == HuxResult::kMemoryFull || result == HuxResult::kScratchFailed;
}

/// Carries a result inside the colour engine; the entry points turn it back into one.
class HuxException : public std::exception {
 public:
  explicit HuxException(HuxResult result) noexcept { StoreBigEndian(fCode, static_cast<uint32_t>(result)); }

  HuxResult Result() const noexcept { return HuxResult{LoadBigEndian<uint32_t>(fCode)}; }
  const char* what() const noexcept override { return fCode; }

 private:
  char fCode[5] = {};
};

[[noreturn, gnu::cold]] void ThrowHuxError(HuxResult result);

inline void HuxRequire(bool condition, HuxResult otherwise) {
  if (!condition) ThrowHuxError(otherwise);
}

/// For what a profile claims.
inline void RequireProfile(bool condition) { HuxRequire(condition, HuxResult::kBadProfile); }

/// Within a catch block, the result that stands for the exception being handled.
HuxResult CurrentHuxResult() noexcept;

/// Within a catch block, passes a resource failure on and lets any other end there.
void RethrowResourceFailure();
