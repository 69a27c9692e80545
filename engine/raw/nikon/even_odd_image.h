#pragma once

#include "foundation/image/image.h"

/// The even or the odd rows of an image, as an image of their own, to write interlaced data through. It writes into
/// the target row by row, and does not own it.
class EvenOddImage final : public dng_image {
 public:
  EvenOddImage(dng_image& target, bool evenField);

 protected:
  void DoPut(const dng_pixel_buffer& buffer) override;

 private:
  dng_image& fTarget;
  int32_t fFieldRow;  ///< 0 for the even rows, 1 for the odd ones.
};
