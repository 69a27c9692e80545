#pragma once

#include <cstdint>
#include <span>
#include <vector>

class zv_pipe;

/// Counts the 16-bit levels of one plane. The histogram is cleared at once, and must outlive the pipe's runs.
void AppendGrayHistogramStage(zv_pipe& pipe, std::span<uint32_t, 65536> histogram);

/// Scales crowded stretches down toward the level of a flat histogram: fully at the ends, not at all in the middle.
std::vector<uint32_t> FlattenHistogramPeaks(std::span<const uint32_t> histogram, uint32_t radius);
