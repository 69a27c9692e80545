#pragma once

#include <array>
#include <cstdint>
#include <memory>

#include "foundation/image/pixel_buffer.h"
#include "foundation/math/matrix.h"

class dng_1d_function;
class dng_color_space;
class dng_host;
class dng_image;

/// Turns the samples of a file into those of a negative: 16-bit linear ProPhoto RGB, or linear grey.
class zv_linearizer {
 public:
  virtual ~zv_linearizer() = default;

  /// 1 or 3, unless the conversion is deferred.
  virtual uint32_t OutputPlanes() const = 0;
  /// Fills `dst`, whose column step is 1, from the first planes of the same area of `src`. For any number of threads.
  virtual void Convert(const dng_pixel_buffer& src, dng_pixel_buffer& dst) const = 0;

  /// A conversion that needs a pipe is deferred: Convert only gathers the samples, and Finish does the work.
  virtual bool IsDeferred() const { return false; }
  virtual void Finish(dng_host&, std::unique_ptr<dng_image>&) const {}
};

/// A colour space that is a curve for each channel, and then a matrix.
struct zv_matrix_space {
  std::array<const dng_1d_function*, 3> fDecode;  ///< From stored values to linear light; grey has only the first.
  dng_matrix fToPCS;                              ///< 3 x 3, or empty for grey.
};

/// For 8-bit or 16-bit samples. Nothing of the space is needed afterwards.
std::unique_ptr<zv_linearizer> MakeLinearizer(const zv_matrix_space& space, PixelType pixelType);
std::unique_ptr<zv_linearizer> MakeLinearizer(const dng_color_space& space, PixelType pixelType);

/// For a picture that does not say what its colours mean: sRGB, or grey with the same curve.
std::unique_ptr<zv_linearizer> MakeDefaultLinearizer(uint32_t channels, PixelType pixelType);
