#pragma once

#include <cstdint>

#include "foundation/core/fingerprint.h"

class dng_1d_function;
class zv_negative;
class zv_pipe;
struct zv_adjust_params;

struct zv_tone_table_options {
  /// Evaluates the curve less often where it is flat, as a fast render does.
  bool fSubsample = false;
  /// If not null, identifies the curve, whose table is then kept for the next renders.
  dng_fingerprint fKey = {};
};

/// Maps each pixel's largest and smallest channel through the curve, and keeps its hue. The curve is sampled at once.
void AppendStage_RGBTone(zv_pipe& pipe, const dng_1d_function& curve, const zv_tone_table_options& options = {});

/// Takes a finished picture, grey or RGB, back to the light of the scene. Appends nothing
/// for a raw picture.
void AppendStage_InverseBaseTone(zv_pipe& pipe, const zv_negative& negative, uint32_t planes);

/// A curve for each channel, in 16 bits. A key that is not null identifies the three curves, whose tables are then kept
/// for the next renders.
void AppendStage_RGBCurveTables(zv_pipe& pipe, const dng_1d_function& red, const dng_1d_function& green,
                                const dng_1d_function& blue, bool subsample, const dng_fingerprint& key = {});

/// The red, green and blue point curves; nothing while all three are straight.
void AppendStage_RGBCurve(zv_pipe& pipe, const zv_adjust_params& adjust, bool subsample);
