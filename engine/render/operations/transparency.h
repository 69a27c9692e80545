#pragma once

#include <cstdint>
#include <memory>

class dng_host;
class dng_image;

/// The colour over which a file's pixels were composited. Float images are always over black.
enum class Matte { kBlack, kWhite, kLabWhite };

/// Takes the last plane, the alpha, out of `image` and returns it. What remains is the colour with the matte divided
/// out; where too little of it is left to recover, it fades into that of the nearest solid pixel.
/// `bitDepth` is that of the file's samples.
std::unique_ptr<dng_image> DeMultiplyTransparency(dng_host& host, std::unique_ptr<dng_image>& image, uint32_t bitDepth,
                                                  Matte matte);
