#pragma once

#include <memory>

#include "negative/engine_negative.h"

class dng_stream;
class zv_host;

/// Opens a picture of any kind, judging by its content. The result has its levels and its metadata in agreement, and
/// is ready to be rendered, unless the host asks for no image. A PSD or HEIF file is recognised but has no pixels.
///
/// Raises kErrorBadFormat for what is no picture or is damaged, kErrorUnsupportedSize for one that is too large, and
/// kErrorUnsupportedRawFormat for the raw file of an unknown camera.
std::unique_ptr<zv_negative> ReadNegative(zv_host& host, dng_stream& stream);
