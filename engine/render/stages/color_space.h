#pragma once

class dng_color_space;
class zv_pipe;

/// Whether samples have been through their space's gamma function.
enum class GammaState { kLinear, kEncoded };

/// Converts between two built-in spaces, RGB or grey, with as few stages as that takes; possibly none.
void AppendStage_ConvertColorSpace(zv_pipe& pipe, const dng_color_space& src, const dng_color_space& dst,
                                   GammaState srcState = GammaState::kEncoded,
                                   GammaState dstState = GammaState::kEncoded);
