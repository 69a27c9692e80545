#pragma once

// The full-resolution picture of a Fujifilm EXR sensor, whose two lattices of pixels interleave: each is a Bayer
// mosaic of half the resolution, and together they make one mosaic at twice the rows and columns in which only the
// positions of even row + column hold a sample.

class dng_host;
class dng_image;
class dng_negative;

/// Demosaics the two-plane `src` into the three planes of `dst`, which is twice its size. Raises kErrorProgram
/// ("Bad neutral count", "Mismatch neutral count") when the lattices' colours cannot be measured.
void FujiMergeEXR_HR(dng_host& host, dng_negative& negative, const dng_image& src, dng_image& dst);
