#pragma once

#include <memory>

#include "negative/engine_negative.h"

class dng_ifd;
class zv_host;
class zv_info;
class zv_shared;

/// Reads the NEF and NRW files of Nikon cameras; null for any other file.
std::unique_ptr<zv_negative> ReadNikon(zv_host& host, dng_stream& stream, zv_info& info);

/// Raises kErrorProgram, with the name of the first of the camera's resample-crop values that does not lie within the
/// main directory's image.
void CheckNikonResampleCrop(const dng_ifd& ifd, const zv_shared& shared);
