#pragma once

// The arrays of the eye code, its one exception, and the integral image that every classifier window is read from.

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <functional>
#include <span>
#include <type_traits>

namespace RE {

enum ErrorCode : int32_t {
  kNoError = 0,
  kOutOfMemory = 1,
  kNotFound = 2,     ///< Not an exception: what a search returns when it finds nothing.
  kUnsupported = 5,  ///< A request the code does not serve, such as an array without an allocator.
};

struct Exception {
  int32_t fCode;
};

/// What a search is asked to do, and the services it calls.
struct DetectorParams {
  int32_t mode = 0;    ///< 0 the whole picture; 1 regions the user drew; 2 a tap.
  int32_t petEye = 0;  ///< 1 looks for an animal's glowing pupil.
  double minPupilRadius = 3;
  double maxBlobScale = 50;
  double searchLevel = 0.5;  ///< From 0.333 a second pass looks for missing eyes; from 0.667 also the template match.
  double pupilSize = 0.5;
  double pupilDarkenAmount = 0.5;

  std::function<void*(size_t bytes)> allocate;  ///< Returns null when there is no memory.
  std::function<void(void* block)> release;
  std::function<void(float share)> progress = [](float) {};
  std::function<void()> stepDone = [] {};
  std::function<void()> checkAbort = [] {};  ///< Cancels by throwing.
};

/// The parameters with the engine's allocator.
DetectorParams DefaultDetectorParams();

/// A block from the parameters' allocator, given back when it goes.
class Buffer {
 public:
  explicit Buffer(const DetectorParams* params = nullptr) : fParams(params) {}
  Buffer(const Buffer&) = delete;
  Buffer& operator=(const Buffer&) = delete;
  Buffer(Buffer&& other) noexcept;
  Buffer& operator=(Buffer&& other) noexcept;
  ~Buffer() { Free(); }

  /// Keeps the block when the size is the same; raises kUnsupported without an allocator, kOutOfMemory without memory.
  void Allocate(size_t bytes);
  void Free();

  void* Data() const { return fData; }
  size_t Size() const { return fSize; }

 private:
  const DetectorParams* fParams;
  void* fData = nullptr;
  size_t fSize = 0;
};

/// A two-dimensional array of pixels of `channels` elements, owning its memory or a view into another array.
template <typename T>
class Image {
 public:
  Image() = default;
  /// Filled with zeros; empty when either side is not positive.
  Image(const DetectorParams& params, int32_t width, int32_t height, int32_t channels = 1);
  /// A view of memory that another owns; `stride` counts elements.
  Image(T* data, int32_t width, int32_t height, int32_t channels, ptrdiff_t stride)
      : fData(data), fWidth(width), fHeight(height), fChannels(channels), fStride(stride) {}

  int32_t Width() const { return fWidth; }
  int32_t Height() const { return fHeight; }
  int32_t Channels() const { return fChannels; }
  ptrdiff_t Stride() const { return fStride; }
  bool IsEmpty() const { return fData == nullptr; }

  T* Row(int32_t y) const { return fData + y * fStride; }
  T* Pixel(int32_t x, int32_t y) const { return Row(y) + ptrdiff_t(x) * fChannels; }
  T& At(int32_t x, int32_t y, int32_t channel = 0) const { return Pixel(x, y)[channel]; }

  /// The part from (x, y), which must lie inside.
  Image View(int32_t x, int32_t y, int32_t width, int32_t height) const {
    return {Pixel(x, y), width, height, fChannels, fStride};
  }

  /// Every element of the pixels of the rectangle that lie inside.
  void Fill(int32_t x, int32_t y, int32_t width, int32_t height, T value);
  void Fill(T value) { Fill(0, 0, fWidth, fHeight, value); }
  /// Whole pixels from (sx, sy) of the source to (dx, dy), clipped to both.
  void CopyRect(int32_t dx, int32_t dy, const Image& source, int32_t sx, int32_t sy, int32_t width, int32_t height);

 private:
  Buffer fBuffer;
  T* fData = nullptr;
  int32_t fWidth = 0;
  int32_t fHeight = 0;
  int32_t fChannels = 0;
  ptrdiff_t fStride = 0;
};

using Image8 = Image<uint8_t>;
using ImageFloat = Image<float>;

/// Sums over the pixels above and to the left, inclusive: luminance, redness, skin, squared luminance, and the
/// luminance of the upward triangle that widens by a column on each side per row. In 64 bits, so that any window of
/// any picture sums exactly.
enum IntegralChannel : int32_t { kLuma, kRedness, kSkin, kLumaSquared, kTilted, kIntegralChannels };

/// Each channel is a plane of its own: a classifier reads mostly luminance, and the rows that a window spans then fit
/// in the cache.
class IntegralImage {
 public:
  IntegralImage() = default;
  /// Filled with zeros; empty when either side is not positive.
  IntegralImage(const DetectorParams& params, int32_t width, int32_t height);

  int32_t Width() const { return fWidth; }
  int32_t Height() const { return fHeight; }
  bool IsEmpty() const { return fData == nullptr; }
  /// In elements, between rows and between planes.
  ptrdiff_t RowStride() const { return fRowStride; }
  ptrdiff_t ChannelStride() const { return fChannelStride; }

  /// The luminance sum at a pixel; the other channels follow at multiples of the channel stride.
  int64_t* Pixel(int32_t x, int32_t y) const { return fData + y * fRowStride + x; }
  int64_t& At(int32_t x, int32_t y, int32_t channel) const { return Pixel(x, y)[channel * fChannelStride]; }

  /// The part from (x, y), which must lie inside, read in place.
  IntegralImage View(int32_t x, int32_t y, int32_t width, int32_t height) const;

 private:
  Image<int64_t> fStorage;
  int64_t* fData = nullptr;
  int32_t fWidth = 0;
  int32_t fHeight = 0;
  ptrdiff_t fRowStride = 0;
  ptrdiff_t fChannelStride = 0;
};

/// The values that the integral image sums, of one 8-bit pixel.
struct PixelFeatures {
  int32_t luma;
  int32_t redness;
  int32_t skin;
};
PixelFeatures FeaturesOfPixel(int32_t r, int32_t g, int32_t b);

/// Of an interleaved 8-bit RGB picture.
IntegralImage BuildIntegralImage(const DetectorParams& params, const Image8& rgb);

/// 1 / (1 + e^-x), interpolated from a table of 10001 samples over -100..100.
double LookupLogistic(double x);
/// The table's samples, built on first use.
std::span<const double> LogisticTable();

/// Luminance of 8-bit RGB, 0..255, as the classifiers and maps weigh it.
inline double Luma(double r, double g, double b) { return 0.2217 * r + 0.707 * g + 0.0713 * b; }

}  // namespace RE
