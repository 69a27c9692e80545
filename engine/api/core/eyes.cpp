// The editor's eye tools. The engine has no eye search, so each of them fails.

#include "api/core/picture.h"
#include "foundation/core/errors.h"

bool KvoPicture::AutoRedEye() { ThrowDngError(kErrorNotImplemented); }
bool KvoPicture::FixRedEyeAt(dng_point_real64, bool) { ThrowDngError(kErrorNotImplemented); }
bool KvoPicture::FixRedEyesInRegions(std::span<const dng_point_real64>) { ThrowDngError(kErrorNotImplemented); }
bool KvoPicture::SearchRedEyes() { ThrowDngError(kErrorNotImplemented); }
