#pragma once

#include <memory>

#include "ingest/pixels/linearizer.h"

class dng_exif;
class dng_host;
struct zv_png_info;

/// By the first of these that the file has: a profile, the mark of sRGB, a gamma or primaries, the EXIF colour space.
std::unique_ptr<zv_linearizer> MakePNGLinearizer(dng_host& host, const zv_png_info& info, PixelType pixelType,
                                                 const dng_exif* exif);
