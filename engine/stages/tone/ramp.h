#pragma once

#include <array>

class zv_pipe;

/// Stretches each channel's range from its black to its white over 0..1, with a soft toe, in 16 bits.
void AppendStage_Ramp(zv_pipe& pipe, const std::array<double, 3>& blacks, const std::array<double, 3>& whites);
