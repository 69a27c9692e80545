#pragma once

#include <memory>

#include "negative/engine_negative.h"

class dng_ifd;
class zv_host;
class zv_info;
class zv_shared;

/// Reads the NEF and NRW files of Nikon cameras; null for any other file.
std::unique_ptr<zv_negative> ReadNikon(zv_host& host, dng_stream& stream, zv_info& info);

/// Raises kErrorProgram, with the name of the first value that does not lie within the main directory's image, and
/// kErrorBadFormat for a crop or target that is empty or reaches beyond it.
void CheckNikonResampleCrop(const dng_ifd& ifd, const zv_shared& shared);
