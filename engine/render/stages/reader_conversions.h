#pragma once

// Stages that bring decoded files into the engine's conventions. An 8-bit value x reaches them as 257 x.

#include <cstdint>
#include <memory>
#include <span>

class dng_host;
class dng_image;
class zv_pipe;

/// Expands 8-bit indices to RGB. The palette holds 256 reds, then as many greens and blues, and is copied.
void AppendStage_ColorMap(zv_pipe& pipe, std::span<const uint16_t, 768> palette);

/// Moves the neutral a and b of 8-bit Lab, 128, to 32768.
void AppendStage_Lab8toLab16(zv_pipe& pipe);

void AppendStage_InvertGray(zv_pipe& pipe);

/// Turns signed a and b into values about 32768. An 8-bit image is replaced by a 16-bit one.
void FixLabSigns(dng_host& host, std::unique_ptr<dng_image>& image);
