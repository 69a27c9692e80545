// The editor's borders. The engine has no frame styles, so each of these fails.

#include "api/core/picture.h"
#include "foundation/core/errors.h"

bool KvoPicture::ApplyBorder(int32_t) { ThrowDngError(kErrorNotImplemented); }
std::string GetBorderName(int32_t) { ThrowDngError(kErrorNotImplemented); }
std::string GetBorderTitle(int32_t) { ThrowDngError(kErrorNotImplemented); }
