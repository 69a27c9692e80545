#pragma once

// The white-balance shifts that Canon cameras apply on top of their measured white.

class zv_negative;
class zv_shared;

/// Moves the as-shot neutral of the record by the camera's shifts: `blueAmber` steps of 5 mired towards blue, and
/// `greenMagenta` steps of 4 tint units towards magenta. Without a neutral, the as-shot white chromaticity takes the
/// blue-amber shift, where it is set. Nothing changes where the shifted temperature would be meaningless.
void ApplyCanonWhiteShift(const zv_negative& negative, zv_shared& shared, double blueAmber, double greenMagenta);
