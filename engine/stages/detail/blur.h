#pragma once

#include <cstdint>
#include <span>

class zv_pipe;

/// A Gaussian blur with a width for each plane: sigma times the square root of 2. A width of 0 passes its plane, and no
/// kernel reaches further than 256 pixels.
void AppendStage_Blur(zv_pipe& pipe, std::span<const double> widths);

/// The smallest sample of the square around each pixel. Raises kErrorProgram for a radius or a plane count of 0.
void AppendStage_MinFilter(zv_pipe& pipe, uint32_t planes, uint32_t radius);
