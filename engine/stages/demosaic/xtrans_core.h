#pragma once

class dng_vector;
class zv_negative;
class zv_pipe;

/// Turns one plane of an X-Trans mosaic, whose pattern starts at row 0 and column 0 as the reference pattern does, into
/// red, green and blue. Multiplies each colour by its gain from the neutral, so that the output is balanced, and keeps
/// `blackLevel` fixed. The negative's noise sets how clearly a direction must win before the pixel follows it.
void AppendStage_XTransCore(zv_pipe& pipe, const zv_negative& negative, const dng_vector& neutral, double blackLevel);

/// Max / entry for each entry of a neutral of three positive entries, and 1, 1, 1 for any other.
dng_vector ComputeXTransGains(const dng_vector& neutral);
