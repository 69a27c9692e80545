/*
 * Gives the codec's internal exception its text, and raises it from one function that Require
 * calls when a condition fails.
 */
#include "jpeg/common/error.h"

namespace ZQJPEG::Impl {

const char* Exception::what() const noexcept {
  switch (fCode) {
    case eZQJPEGErrorInvalidArgument: return "eZQJPEGErrorInvalidArgument";
    case eZQJPEGErrorInsufficientMemory: return "eZQJPEGErrorInsufficientMemory";
    case eZQJPEGErrorWriteFailed: return "eZQJPEGErrorWriteFailed";
    case eZQJPEGErrorReadFailed: return "eZQJPEGErrorReadFailed";
    case eZQJPEGErrorSkipFailed: return "eZQJPEGErrorSkipFailed";
    case eZQJPEGErrorUnknown: return "eZQJPEGErrorUnknown";
    case eZQJPEGErrorEndOfImage: return "eZQJPEGErrorEndOfImage";
    case eZQJPEGErrorBadFormat: return "eZQJPEGErrorBadFormat";
    case eZQJPEGErrorUnsupported: return "eZQJPEGErrorUnsupported";
    // Codes without a case, eZQJPEGErrorInvalidTaskScheduler among them, share this text, so only
    // Code() tells them apart.
    default: return "error";
  }
}

void ThrowError(ZQJPEGError code) { throw Exception(code); }

}  // namespace ZQJPEG::Impl
