#pragma once

#include <array>
#include <memory>

#include "negative/engine_negative.h"

class dng_image;
class dng_stream;
class zv_host;
class zv_info;

/// Pentax's PEF files, and those of the Samsung bodies built on them. Null for any other file.
std::unique_ptr<zv_negative> ReadPentax(zv_host& host, dng_stream& stream, zv_info& info);

/// Merges the four frames of a pixel shift, one-plane mosaics of one size, into the negative's stage-1 image of red,
/// green and blue. Frames of unequal sizes raise kErrorBadFormat.
void AdoptPixelShift(zv_host& host, zv_negative& negative, const std::array<std::unique_ptr<dng_image>, 4>& frames);
