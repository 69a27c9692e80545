#pragma once

#include <gtest/gtest.h>

#include "foundation/core/errors.h"

namespace test {

/// The code of the dng_exception that the action raises, or kErrorNone.
template <class Action>
dng_error_code RaisedCode(Action&& action) {
  try {
    action();
  } catch (const dng_exception& error) {
    return error.ErrorCode();
  }
  return kErrorNone;
}

}  // namespace test

/// EXPECT_RAISES(kErrorEndOfFile, stream.Get_uint32());
#define EXPECT_RAISES(code, ...) EXPECT_EQ(test::RaisedCode([&] { (void)(__VA_ARGS__); }), code) << #__VA_ARGS__
