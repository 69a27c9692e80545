#pragma once

class dng_image;
class dng_stream;
class zv_host;
class zv_info;

/// Fujifilm's compressed samples: vertical strips of 768 columns, each coded on its own in groups of six rows, every
/// sample predicted from its decoded neighbours and coded with an adaptive Golomb-like code.
class FujiTMCDecoder {
 public:
  /// Decodes the data at the info's raw data offset into plane 0 of `image`, whose bounds begin at (0, 0). False,
  /// having written nothing, when the data describe a frame of another size; raises kErrorBadFormat for bad data.
  static bool Decode(zv_host& host, dng_stream& stream, const zv_info& info, dng_image& image);
};
