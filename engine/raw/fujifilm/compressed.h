#pragma once

#include <cstdint>
#include <span>

class dng_image;
class zv_host;

/// Fujifilm's compressed samples: vertical strips of 768 columns, each coded on its own in groups of six rows, every
/// sample predicted from its decoded neighbours and coded with an adaptive Golomb-like code.
class FujiTMCDecoder {
 public:
  /// Decodes the frame's bytes into plane 0 of `image`, whose bounds begin at (0, 0). False, having written nothing,
  /// when the data describe a frame of another size; raises kErrorBadFormat for bad data.
  static bool Decode(zv_host& host, std::span<const uint8_t> data, dng_image& image);
};
