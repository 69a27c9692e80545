#pragma once

#include <array>
#include <memory>
#include <mutex>

#include "color/core/pooled.h"
#include "color/routines/buffer_desc.h"
#include "color/routines/layout_conversion.h"
#include "color/transforms/shaper_records.h"

class HuxTransform;
struct HuxOptions;
using HuxTransformRef = std::shared_ptr<HuxTransform>;

enum class HuxTransformKind {
  kConversion,
  kGamutCheck,  ///< Gives one grey channel: full scale for a colour within the gamut, 0 for one outside.
};

/// One end of a transform.
struct HuxSide {
  HuxSpace fSpace = HuxSpace::kNone;
  /// The profile is the built-in one whose white is (1, 1, 1).
  bool fFlatXYZ = false;

  bool operator==(const HuxSide&) const = default;
};

struct HuxTransformTraits {
  HuxTransformKind fKind = HuxTransformKind::kConversion;
  HuxSide fSrc = {};
  HuxSide fDst = {};
  /// It works in the 8-bit layouts of its spaces, so that there is nothing to dither.
  bool fPrefer8Bit = false;
  /// Values outside 0..1 are carried through.
  bool fExtendedRange = false;
};

/// A conversion of pixels. A subclass handles a few native layouts, and this class brings any buffer to and from them.
/// Pixels are converted, and the `Extract` functions called, within a `HuxUse`.
class HuxTransform : public HuxPooled {
 public:
  const HuxTransformTraits& Traits() const { return fTraits; }
  HuxTransformKind Kind() const { return fTraits.fKind; }
  HuxSpace SrcSpace() const { return fTraits.fSrc.fSpace; }
  HuxSpace DstSpace() const { return fTraits.fDst.fSpace; }
  bool IsExtendedRange() const { return fTraits.fExtendedRange; }
  HuxTransformRef Shared() { return std::static_pointer_cast<HuxTransform>(shared_from_this()); }

  virtual bool IsIdentity() const { return false; }
  /// Whether it may be sampled, together with what follows it, into one table.
  virtual bool CanFold() const { return Kind() == HuxTransformKind::kConversion || IsIdentity(); }
  /// Otherwise conversions take turns, each on one thread.
  virtual bool IsReentrant() const { return true; }

  // Null unless the transform is nothing but such curves and a matrix.
  virtual std::unique_ptr<HuxXYZToRGBRecord> ExtractXYZToRGB() const { return nullptr; }
  virtual std::unique_ptr<HuxXYZToRGBFloatRecord> ExtractXYZToRGBFloat() const { return nullptr; }
  virtual std::unique_ptr<HuxRGBToXYZRecord> ExtractRGBToXYZ() const { return nullptr; }
  virtual std::unique_ptr<HuxRGBToRGBRecord> ExtractRGBToRGB() const { return nullptr; }
  virtual std::unique_ptr<HuxRGBToRGBExtendedRecord> ExtractRGBToRGBExtended() const { return nullptr; }

  /// Converts a rectangle, on several threads if the options allow and it is large. The two buffers may be the same.
  /// Raises "uPac" for a layout that it cannot reach.
  void ApplyBuffers(const HuxBufferDesc& src, const HuxBufferDesc& dst, uint32_t rows, uint32_t cols,
                    const HuxOptions& options);

  /// Converts packed pixels without dithering, within a use of its own: for sampling a transform.
  void ConvertPixels(const void* src, HuxLayout srcLayout, void* dst, HuxLayout dstLayout, uint32_t count);

  /// Converts a rectangle on this thread. Without noise, 8-bit results are rounded. Raises "stkF" where the context's
  /// worker has too little stack left for the conversion.
  virtual void Apply(const HuxBufferDesc& src, const HuxBufferDesc& dst, uint32_t rows, uint32_t cols,
                     const HuxConvertContext& context) const;

  /// The layouts that it reads and writes as they are, the preferred one first. Unused places hold kPlanar.
  const auto& SrcLayouts() const { return fSrcLayouts; }
  const auto& DstLayouts() const { return fDstLayouts; }

 protected:
  /// Starts with one layout on each side: that of the space, or 8-bit grey for the result of a gamut check.
  HuxTransform(HuxGlobals& globals, const HuxTransformTraits& traits);

  /// The first chance at any pair of buffers; false leaves them to the usual way.
  virtual bool ApplySpecial(const HuxBufferDesc& /*src*/, const HuxBufferDesc& /*dst*/, uint32_t /*rows*/,
                            uint32_t /*cols*/) const {
    return false;
  }

  /// A subclass overrides this if it has several native layouts, and `Convert` otherwise. Both get aligned pixels,
  /// and the same address twice when the two layouts are of one size.
  virtual void ApplyPacked(const void* src, void* dst, size_t count, HuxLayout /*srcLayout*/,
                           HuxLayout /*dstLayout*/) const {
    Convert(src, dst, count);
  }
  virtual void Convert(const void* /*src*/, void* /*dst*/, size_t /*count*/) const {}

  std::array<HuxLayout, 3> fSrcLayouts{};
  std::array<HuxLayout, 2> fDstLayouts{};

 private:
  void ApplyThreaded(const HuxBufferDesc& src, const HuxBufferDesc& dst, uint32_t rows, uint32_t cols, bool dither,
                     uint32_t threads) const;
  void ApplyPackedBuffers(const HuxBufferDesc& src, const HuxBufferDesc& dst, uint32_t rows, uint32_t cols,
                          const HuxConvertContext& context) const;

  HuxTransformTraits fTraits;
  std::mutex fLock;
};

/// One transform, then another.
class HuxConcatTransform final : public HuxTransform {
 public:
  /// See `ConcatTransforms`.
  HuxConcatTransform(HuxTransformRef first, HuxTransformRef second);

  const HuxTransformRef& First() const { return fFirst; }
  const HuxTransformRef& Second() const { return fSecond; }

  bool CanFold() const override { return fFirst->CanFold() && fSecond->CanFold(); }
  bool IsReentrant() const override { return fFirst->IsReentrant() && fSecond->IsReentrant(); }
  std::unique_ptr<HuxRGBToRGBRecord> ExtractRGBToRGB() const override;
  void Apply(const HuxBufferDesc& src, const HuxBufferDesc& dst, uint32_t rows, uint32_t cols,
             const HuxConvertContext& context) const override;

 private:
  struct Uses {
    Uses(HuxPooled& first, HuxPooled& second) : fFirst(first), fSecond(second) {}
    HuxUse fFirst, fSecond;
  };

  void Restore() override { fUses = std::make_unique<Uses>(*fFirst, *fSecond); }
  void Purge() noexcept override { fUses.reset(); }

  HuxTransformRef fFirst;
  HuxTransformRef fSecond;
  std::unique_ptr<Uses> fUses;
};

/// Leaves identities out. Raises "bCat" unless the first ends where the second begins.
HuxTransformRef ConcatTransforms(const HuxTransformRef& first, const HuxTransformRef& second);

/// Changes no colour; as a gamut check, finds every colour inside.
HuxTransformRef MakeNOPTransform(HuxGlobals& globals, HuxTransformKind kind, HuxSide side);

HuxTransformRef MakeInvertGrayTransform(HuxGlobals& globals);
