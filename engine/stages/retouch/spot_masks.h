#pragma once

// A shape's masks as images of one plane. Each function fills the whole image.

class dng_host;
class dng_image;
class zv_shape;

/// The image is float or 8-bit.
void PipeGenerateSoftMask(dng_host& host, dng_image& image, const zv_shape& shape, double feather);

/// The image is 8-bit: 255 inside the shape and 0 outside.
void GenerateBinaryMask(dng_host& host, dng_image& image, const zv_shape& shape);
