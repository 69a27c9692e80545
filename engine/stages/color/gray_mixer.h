#pragma once

#include <cstddef>

class zv_pipe;
struct zv_adjust_params;

/// From three planes to one. The slider of a pixel's hue decides where between its smallest and its largest channel the
/// grey lies, or how far beyond.
void AppendStage_GrayMixer(zv_pipe& pipe, const zv_adjust_params& adjust);

/// The position, within -1..1, at which the slider of a hue band gives that weight to the largest channel.
double GrayMixerValueForWeight(size_t band, double weight);
