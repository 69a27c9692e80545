#pragma once

// What follows the reader of a raw or HEIF file.

class dng_stream;
class zv_host;
class zv_info;
class zv_negative;

/// Takes in the file's metadata blocks, its white balance and its sidecar, and adds what is known of the camera.
void CompleteRawDescription(zv_host& host, dng_stream& stream, zv_info& info, zv_negative& negative);

/// Takes the stage-1 image to the full image.
void BuildRawImages(zv_host& host, zv_negative& negative);
