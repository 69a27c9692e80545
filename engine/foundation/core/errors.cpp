/*
 * Builds the engine's exception, raises it, and turns whatever was caught back into a code.
 */
#include "foundation/core/errors.h"

#include <algorithm>
#include <charconv>
#include <new>
#include <stdexcept>

dng_exception::dng_exception(dng_error_code code, std::string_view text) noexcept : fCode(code) {
  // The text reads like "100006 reason". The last byte is kept for the terminator and the one
  // before it for the space; a longer reason is cut to fit.
  char* const last = fText + sizeof fText - 1;
  char* next = std::to_chars(fText, last - 1, static_cast<int32_t>(code)).ptr;
  if (!text.empty()) {
    *next++ = ' ';
    next += text.copy(next, last - next);
  }
  *next = '\0';
}

void ThrowDngError(dng_error_code code, std::string_view text) { throw dng_exception(code, text); }

void ThrowProgramError(std::string_view text) { ThrowDngError(kErrorProgram, text); }

void ThrowBadFormat(std::string_view text) { ThrowDngError(kErrorBadFormat, text); }

void ThrowOverflow(std::string_view text) { ThrowDngError(kErrorOverflow, text); }

dng_error_code CurrentErrorCode() noexcept {
  try {
    // Raises the current exception again to sort it by type; outside a catch block this ends the
    // program.
    throw;
  } catch (const dng_exception& error) {
    return error.ErrorCode();
  } catch (const std::bad_alloc&) {
    return kErrorMemoryFull;
  } catch (const std::length_error&) {
    return kErrorMemoryFull;
  } catch (...) {
    return kErrorProgram;
  }
}
