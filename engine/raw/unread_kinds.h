#pragma once

#include <memory>

#include "negative/engine_negative.h"

class dng_stream;
class zv_host;
class zv_info;

/// Raw files of kinds that the engine knows but does not read: the TIFF-built files of Kodak's DC25, DC40, DC50 and
/// DC120, Sigma's X3F files, and files of nothing but a sensor's samples, which only their exact length tells apart.
/// Raises kErrorUnsupportedRawFormat with the kind, and names the Kodak cameras on the host; null for any other file.
/// It comes after the readers of the camera makers, so that it refuses only what none of them reads.
std::unique_ptr<zv_negative> RefuseUnreadRawKind(zv_host& host, dng_stream& stream, zv_info& info);
