#pragma once

// Makes two rows, or columns, out of each of an image whose pixels are twice as tall, or wide, as they are broad.

class dng_host;
class dng_image;

/// `dst` has twice the rows of `src`. Each row of `src` gives the rows a quarter of the way to its neighbours, by cubic
/// convolution, and each result lies between the two rows nearest to it.
void DoubleHeightStage3(dng_host& host, const dng_image& src, dng_image& dst);

/// The same for columns. Both images must be the engine's own.
void DoubleWidthStage3(dng_host& host, const dng_image& src, dng_image& dst);
