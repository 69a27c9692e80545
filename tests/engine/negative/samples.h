/*
 * Reads and writes an image's raw sample values through one planar buffer, so that tests can
 * compare pixels with a formula. MakeImage fills the buffer from a function and puts it into a new
 * image; the public constructor goes the other way and gets the pixels of an existing one. Integer
 * types are widened to 32 bits and floats stay floats, which leaves two cases to handle.
 */
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "foundation/host/host.h"
#include "foundation/image/image.h"

namespace test {

/// The stored numbers of an image, not scaled to its type's range.
class Samples {
 public:
  using Function = std::function<double(int32_t row, int32_t col, uint32_t plane)>;

  static std::unique_ptr<dng_image> MakeImage(dng_host& host, dng_point size, uint32_t planes, PixelType type,
                                              const Function& valueAt) {
    auto image = host.Make_dng_image(dng_rect(size), planes, type);
    Samples samples(*image, Unread());
    for (int32_t row = 0; row < size.v; ++row) {
      for (int32_t col = 0; col < size.h; ++col) {
        for (uint32_t plane = 0; plane < planes; ++plane) samples.Set(row, col, plane, valueAt(row, col, plane));
      }
    }
    image->Put(samples.fBuffer);
    return image;
  }

  explicit Samples(const dng_image& image) : Samples(image, Unread()) { image.Get(fBuffer); }

  double operator()(int32_t row, int32_t col, uint32_t plane = 0) const {
    if (fBuffer.fPixelType == PixelType::kFloat) return *fBuffer.Pixel<float>(row, col, plane);
    return *fBuffer.Pixel<uint32_t>(row, col, plane);
  }

  /// Over the whole image, less a margin.
  double LargestDifferenceFrom(const Function& expected, int32_t margin = 0) const {
    double largest = 0;
    // Negative padding shrinks the area, which leaves out pixels near the edge.
    const dng_rect area = fBuffer.Area().Padded(-margin);
    for (int32_t row = area.t; row < area.b; ++row) {
      for (int32_t col = area.l; col < area.r; ++col) {
        for (uint32_t plane = 0; plane < fBuffer.Planes(); ++plane) {
          largest = std::max(largest, std::abs((*this)(row, col, plane) - expected(row, col, plane)));
        }
      }
    }
    return largest;
  }

 private:
  // A tag that selects the constructor which allocates without reading; MakeImage uses it because
  // its image has no content yet.
  struct Unread {};

  Samples(const dng_image& image, Unread)
      : fMemory(DefaultAllocator().Allocate(image.Bounds().PixelCount() * image.Planes() * 4)),
        fBuffer(image.Bounds(), 0, image.Planes(),
                image.GetPixelType() == PixelType::kFloat ? PixelType::kFloat : PixelType::kUint32,
                PlanarConfiguration::kPlanar, fMemory->Buffer()) {}

  // Integers are cut toward zero, and a negative value has no defined result for them.
  void Set(int32_t row, int32_t col, uint32_t plane, double value) {
    if (fBuffer.fPixelType == PixelType::kFloat) {
      *fBuffer.Pixel<float>(row, col, plane) = static_cast<float>(value);
    } else {
      *fBuffer.Pixel<uint32_t>(row, col, plane) = static_cast<uint32_t>(value);
    }
  }

  // Declared before fBuffer, whose initialiser points into this memory.
  std::unique_ptr<dng_memory_block> fMemory;
  dng_pixel_buffer fBuffer;
};

/// Repeatable noise below `limit`.
inline Samples::Function NoiseBelow(uint32_t limit) {
  return [limit](int32_t row, int32_t col, uint32_t plane) {
    // Depends on the position alone, so a test can recompute a sample in any order. The shift
    // below leaves 24 bits, and a limit of 0 would divide by zero.
    const uint32_t seed = (static_cast<uint32_t>(row) * 7919U + static_cast<uint32_t>(col)) * 2654435761U + plane * 97U;
    return ((seed ^ seed >> 15) * 2246822519U >> 8) % limit;
  };
}

}  // namespace test
