#pragma once

// Between three colour planes and one of grey.

class dng_matrix;
class zv_pipe;

/// The weighted sum of the planes, the weights being the matrix's first row. Negative ones count as 0.
void AppendStage_RGBGray(zv_pipe& pipe, const dng_matrix& weights);
/// Blue takes the weight that is left of 1.
void AppendStage_RGBGray(zv_pipe& pipe, double redWeight, double greenWeight);

/// The grey of the analysis images: fixed weights, never negative, then raised by the given stops.
void AppendStage_RGBToGray(zv_pipe& pipe, double extraExposure = 0.0);

/// Repeats the first plane three times.
void AppendStage_GrayRGB(zv_pipe& pipe);
