#pragma once

// What is done to a Bayer mosaic of the canonical form before it is interpolated.

#include <cstdint>

#include "foundation/math/matrix.h"

class dng_1d_function;
class dng_host;
class dng_image;
class zv_pipe;

enum class GainDirection { kApply, kUndo };

/// Scales each colour about the black level: in a mosaic of one plane, or in three planes.
void AppendStage_BayerGain(zv_pipe& pipe, const dng_vector& gains, uint32_t planes, GainDirection direction,
                           double blackLevel);

/// The gain and a curve, in one stage that gives the same results as the two one after the other.
void AppendStage_BayerGainThenFunction(zv_pipe& pipe, const dng_vector& gains, uint32_t planes, GainDirection direction,
                                       double blackLevel, const dng_1d_function& function);
void AppendStage_FunctionThenBayerGain(zv_pipe& pipe, const dng_1d_function& function, const dng_vector& gains,
                                       uint32_t planes, GainDirection direction, double blackLevel);

/// Where the picture is darker than the level, holds each sample within the range of the nearest four of its colour.
void AppendStage_BayerFixDarkCurrent(zv_pipe& pipe, double level);

// These two take a log-encoded mosaic, and thresholds in 16-bit levels.

/// Mends samples that stand so far above or below all the neighbours of their colour.
void AppendStage_BayerHotPixel(zv_pipe& pipe, uint16_t hotThreshold, uint16_t coldThreshold);
/// Also mends two that lie together. The threshold follows the brightness, between the two limits.
void AppendStage_BayerHotPixelPair(zv_pipe& pipe, uint16_t lowestThreshold, uint16_t highestThreshold);

/// Moves the blue samples by half a pixel, for sensors whose binned mode displaces them.
void AppendStage_BayerResample(zv_pipe& pipe);

/// The mean of each colour in 16-bit levels; 0 for one that has no samples.
dng_vector GetMeanBayer(dng_host& host, const dng_image& image, uint32_t plane);
