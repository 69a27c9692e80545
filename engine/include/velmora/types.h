// The values that cross the engine's interface. Texts and paths are UTF-8.

#pragma once

#include <cstddef>
#include <cstdint>
#include <new>
#include <optional>
#include <span>
#include <type_traits>
#include <utility>
#include <vector>

#include "velmora/file_stamp.h"

namespace Velmora {

/// Whether a call ran at all. What it found out, a failed load or save included, travels in its last argument.
enum class Result : int32_t { kOk = 0, kFailed, kOutOfMemory, kOutOfBounds, kClassNotAvailable };

struct Point {
  float X = 0;
  float Y = 0;
};

struct Size {
  float Width = 0;
  float Height = 0;
};

struct Rect {
  float X = 0;
  float Y = 0;
  float Width = 0;
  float Height = 0;
};

/// Where pictures take their memory. The engine's heap keeps what is freed for the next block instead of handing it
/// back to the system: every move of a slider makes a screen's picture of several megabytes, and fresh pages cost more
/// to fault in than the render takes to fill them. Any thread may free a block.
class PixelHeap {
 public:
  /// Throws std::bad_alloc.
  virtual void* Allocate(size_t bytes) = 0;
  virtual void Free(void* block) noexcept = 0;

 protected:
  ~PixelHeap() = default;
};

/// Leaves the elements that a container adds as the memory held them, for buffers that are written whole before
/// anyone reads them: clearing a screen's picture first cost a core for as long as the render took to fill it. The
/// engine's pictures carry its heap, and take it along when they are moved, copied or swapped; a container that
/// the engine did not make takes its memory from the free store.
template <typename T>
class PixelAllocator {
 public:
  using value_type = T;
  using propagate_on_container_copy_assignment = std::true_type;
  using propagate_on_container_move_assignment = std::true_type;
  using propagate_on_container_swap = std::true_type;

  PixelAllocator() = default;
  explicit PixelAllocator(PixelHeap& heap) noexcept : fHeap(&heap) {}
  template <typename U>
  PixelAllocator(const PixelAllocator<U>& other) noexcept : fHeap(other.Heap()) {}  // For rebinding.

  T* allocate(size_t count) {
    if (count > SIZE_MAX / sizeof(T)) throw std::bad_array_new_length();
    const size_t bytes = count * sizeof(T);
    return static_cast<T*>(fHeap ? fHeap->Allocate(bytes) : ::operator new(bytes));
  }
  void deallocate(T* block, size_t) noexcept {
    if (fHeap) {
      fHeap->Free(block);
    } else {
      ::operator delete(block);
    }
  }

  template <typename U>
  void construct(U* place) noexcept {
    ::new (static_cast<void*>(place)) U;
  }
  template <typename U, typename... Args>
  void construct(U* place, Args&&... args) {
    ::new (static_cast<void*>(place)) U(std::forward<Args>(args)...);
  }

  PixelHeap* Heap() const noexcept { return fHeap; }

  friend bool operator==(const PixelAllocator& a, const PixelAllocator& b) noexcept { return a.fHeap == b.fHeap; }

 private:
  PixelHeap* fHeap = nullptr;
};

/// Four bytes for each pixel (blue, green, red, alpha), row after row without gaps, in sRGB. Sized without being
/// cleared: whoever sizes one writes every byte of it.
using Pixels = std::vector<uint8_t, PixelAllocator<uint8_t>>;

inline constexpr int32_t kLoadSucceeded = 0;
inline constexpr int32_t kLoadOutOfMemory = -99997;  ///< Too large: larger than the engine opens, or memory ran out.
inline constexpr int32_t kLoadKindRefused = -99998;  ///< A picture, but of a kind that cannot be edited.
inline constexpr int32_t kLoadFailed = -99999;

/// Bytes that the engine reads from, on any thread, until the call that was given them returns.
class IRandomAccessStream {
 public:
  virtual ~IRandomAccessStream() = default;
  virtual uint64_t Size() = 0;
  /// True only if all of `bytes` was filled.
  virtual bool ReadAt(uint64_t offset, std::span<uint8_t> bytes) = 0;
  /// The file's stamp as it is now, asked before the bytes are read and again after, so that a file written meanwhile
  /// is not taken for the one that it was; none where the bytes are no file's.
  virtual std::optional<FileStamp> Stamp() { return std::nullopt; }
};

namespace FQManagerUtils {

/// Bit 2 mirrors; the lower two count clockwise quarter turns.
enum FQImageOrientation : int32_t {
  FQImageOrientationNormal = 0,
  FQImageOrientationRotate90CW = 1,
  FQImageOrientationRotate180 = 2,
  FQImageOrientationRotate90CCW = 3,
  FQImageOrientationMirror = 4,
  FQImageOrientationMirror90CW = 5,
  FQImageOrientationMirror180 = 6,
  FQImageOrientationMirror90CCW = 7,
};

/// Early passes of a render are foreground; the final one is both.
enum FQLayerType : int32_t { FQLayerTypeBackground = 1, FQLayerTypeForeground = 2, FQLayerTypeBoth = 3 };

/// A set of bits: the pass is finer than the one before it, and the pass is final.
enum FQStatusType : int32_t { FQStatusTypeBusy = 0, FQStatusTypePreviewComplete = 1, FQStatusTypeRenderComplete = 2 };

enum KVOPREVIEWTYPE : int32_t { LOOKS = 0, ADJUST = 1, BORDER = 2, CROP = 3 };

enum KVOCATEGORYTYPE : int32_t {
  LOOKSTYPE_FREE = 0,
  LOOKSTYPE_CHARM = 1,
  LOOKSTYPE_BNW = 2,
  LOOKSTYPE_PORTRAIT = 3,
  LOOKSTYPE_NATURE = 4,
  LOOKSTYPE_CARMINE = 5,
  LOOKSTYPE_CHROMA = 6,
  LOOKSTYPE_CUSTOM = 7,
  BORDERTYPE_BASIC = 8,
  BORDERTYPE_EDGES = 9,
  BORDERTYPE_FRAMES = 10,
  CORRECTIONTYPE_EFFECTS = 11,
  CORRECTIONTYPE_DETAILS = 12,
  CORRECTIONTYPE_LIGHT = 13,
  CORRECTIONTYPE_COLOR = 14,
  CATEGORYTYPE_NONE = 15,
};

enum KVOBORDERSTYPE : int32_t { BASIC = 0, EDGES = 1, FRAMES = 2, BORDERTYPE_NONE = 3 };

enum KVOCORRECTIONSTYPE : int32_t {
  LIGHT = 0,
  COLORS = 1,
  EFFECTS = 2,
  DETAILS = 3,
  SPLITTONE = 4,
  BLUR = 5,
  CORRECTIONTYPE_NONE = 6,
};

enum KvoLocalCorrectionType : int32_t { KvoLocalCorrectionPaint = 0, KvoLocalCorrectionCircularGradient = 2 };

enum KvoAdjustments : int32_t {
  KvoNone = 0,
  KvoTint = 1,
  KvoTemperature = 2,
  KvoFade = 3,
  KvoSaturation = 4,
  KvoSharpen = 5,
  KvoLuminanceNR = 6,
  KvoColorNR = 7,
  KvoVibrance = 20,
  KvoRadialBlur = 21,  ///< Also the parameter of SetLocalCorrectionParam that sets the radial blur's amount.
  KvoSplitToneShadowHue = 56,
  KvoSplitToneShadowSaturation = 57,
  KvoSplitToneHighlightHue = 58,
  KvoSplitToneHighlightSaturation = 59,
  KvoSplitToneBalance = 60,
  KvoBlur = 61,
  KvoVignetteAmount = 71,
  KvoVignetteMidPoint = 72,
  KvoVignetteFeather = 73,
  KvoGrain = 77,
  KvoLensProfile = 84,
  KvoPerspectiveV = 86,
  KvoPerspectiveH = 87,
  KvoPerspectiveS = 89,
  KvoPerspectiveX = 92,
  KvoPerspectiveY = 93,
  KvoExposure = 95,  ///< In hundredths of a stop.
  KvoContrast = 96,
  KvoHighlights = 97,
  KvoShadows = 98,
  KvoWhites = 99,
  KvoBlacks = 100,
  KvoClarity = 101,
  KvoDehaze = 108,
};

inline constexpr int32_t kFlipLeftRight = 0;
inline constexpr int32_t kFlipTopBottom = 1;
inline constexpr int32_t kRotateCounterClockwise = 0;
inline constexpr int32_t kRotateClockwise = 1;

}  // namespace FQManagerUtils
}  // namespace Velmora
