/*
 * Chains two transforms into one and supplies the trivial ones, those that change nothing and the
 * one that inverts grey. ConcatTransforms leaves out an identity where the result allows it and
 * otherwise builds a HuxConcatTransform, which runs the first transform into intermediate pixels
 * and the second from there to the destination. The intermediate pixels have the first of the
 * destination layouts that the first transform lists.
 */
#include <algorithm>

#include "color/core/result.h"
#include "color/routines/samples.h"
#include "color/transforms/chunks.h"
#include "color/transforms/transform.h"

namespace {

constexpr HuxSide kGraySide = {HuxSpace::kGray};

class HuxNOPTransform final : public HuxTransform {
 public:
  HuxNOPTransform(HuxGlobals& globals, HuxTransformKind kind, HuxSide side)
      : HuxTransform(globals, {kind, side, kind == HuxTransformKind::kGamutCheck ? kGraySide : side}) {}

  bool IsIdentity() const override { return true; }
};

class HuxInvertGrayTransform final : public HuxTransform {
 public:
  explicit HuxInvertGrayTransform(HuxGlobals& globals)
      : HuxTransform(globals, {.fSrc = kGraySide, .fDst = kGraySide}) {}

 private:
  void Convert(const void* src, void* dst, size_t count) const override {
    const auto* samples = static_cast<const uint16_t*>(src);
    // Without Pin15 a sample above kHuxOne16 would make the difference negative, which wraps when
    // stored in 16 bits.
    std::transform(samples, samples + count, static_cast<uint16_t*>(dst),
                   [](uint16_t v) { return kHuxOne16 - Pin15(v); });
  }
};

HuxTransformTraits JoinTraits(const HuxTransformTraits& first, const HuxTransformTraits& second) {
  return {second.fKind, first.fSrc, second.fDst, first.fPrefer8Bit || second.fPrefer8Bit,
          first.fExtendedRange || second.fExtendedRange};
}

}  // namespace

HuxConcatTransform::HuxConcatTransform(HuxTransformRef first, HuxTransformRef second)
    : HuxTransform(first->Globals(), JoinTraits(first->Traits(), second->Traits())),
      fFirst(std::move(first)),
      fSecond(std::move(second)) {
  // Reads the members, since the parameters have been moved from by now.
  fSrcLayouts = fFirst->SrcLayouts();
  fDstLayouts = fSecond->DstLayouts();
}

void HuxConcatTransform::Apply(const HuxBufferDesc& src, const HuxBufferDesc& dst, uint32_t rows, uint32_t cols,
                               const HuxConvertContext& context) const {
  const HuxLayout middle = fFirst->DstLayouts()[0];
  if (!dst.IsPlanar() && HuxBytesPerPixel(middle) == HuxBytesPerPixel(dst.fLayout)) {
    const HuxBufferDesc borrowed = HuxBufferDesc::Packed(middle, dst.Pixels());
    fFirst->Apply(src, borrowed, rows, cols, context);
    return fSecond->Apply(borrowed, dst, rows, cols, context);
  }
  // If 1000 middle pixels fit the stack buffer, 300 columns are converted 3 rows at a time, and a
  // row of 2500 columns in pieces of 1000, 1000 and 500.
  ForEachChunk(context, src, middle, dst, rows, cols, [&](const HuxChunk& c) {
    fFirst->Apply(c.fSrc, c.fScratch, c.fRows, c.fCols, context);
    fSecond->Apply(c.fScratch, c.fDst, c.fRows, c.fCols, context);
  });
}

HuxTransformRef ConcatTransforms(const HuxTransformRef& first, const HuxTransformRef& second) {
  HuxRequire(first->Traits().fDst == second->Traits().fSrc, HuxResult::kBadConcatenation);
  if (first->IsIdentity() && first->Kind() == HuxTransformKind::kConversion) return second;
  if (!second->IsIdentity()) return std::make_shared<HuxConcatTransform>(first, second);
  if (second->Kind() == HuxTransformKind::kConversion) return first;
  // An identity of another kind, such as a gamut check, does not depend on what the first
  // transform does to the colours, so only the source side of that one is kept.
  return MakeNOPTransform(first->Globals(), second->Kind(), first->Traits().fSrc);
}

HuxTransformRef MakeNOPTransform(HuxGlobals& globals, HuxTransformKind kind, HuxSide side) {
  return std::make_shared<HuxNOPTransform>(globals, kind, side);
}

HuxTransformRef MakeInvertGrayTransform(HuxGlobals& globals) {
  return std::make_shared<HuxInvertGrayTransform>(globals);
}
