#pragma once

#include "jpeg/common/error.h"

namespace ZQJPEG::Impl {

/// The calling convention of the C interface: a null among `pointers` is refused, and no exception gets out.
ZQJPEGError CallChecked(auto&& operation, const auto*... pointers) {
  if ((!pointers || ...)) return eZQJPEGErrorInvalidArgument;
  return ResultOf(operation);
}

}  // namespace ZQJPEG::Impl
