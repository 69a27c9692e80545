#pragma once

// The sensor calibration that Hasselblad cameras store in their maker note, as opcodes of the negative.

#include "foundation/core/rect.h"

class dng_stream;
class zv_host;
class zv_info;
class zv_negative;
class zv_shared;

/// Appends the opcodes of the calibration to the negative's first and second lists, once the stage-1 image is read.
/// `crop` is the area of the raw directory that is kept; empty for none. Raises kErrorBadFormat when the block gives
/// another size than the image's.
void BuildHasselbladOpcodes(zv_host& host, zv_negative& negative, dng_stream& stream, const zv_info& info,
                            const dng_rect& crop);

/// The gains of the three colours, on the trimmed image, for calibrations of format 30 on.
void AddHasselbladChannelGains(const zv_shared& shared, const dng_rect& crop, zv_negative& negative);

/// A gain on the samples of one colour of the mosaic, from the top left of `area` on.
void AddHasselbladGainOpcode(const dng_rect& area, double gain, zv_negative& negative);

/// The stitch of the sensors that are read out in tiles.
void AddHasselbladTileStitch(const zv_shared& shared, zv_negative& negative);
