#pragma once

#include <cstdint>

#include "negative/opcodes/opcode.h"

/// Some planes of every n-th row and column of an area, counted from its top left.
struct dng_area_spec {
  static constexpr uint32_t kDataSize = 32;

  /// Raises kErrorBadFormat for an empty one. Pitches are cut to the size of the area.
  static dng_area_spec Read(dng_stream& stream);
  void Put(dng_stream& stream) const;

  /// From the first to the last of its rows and columns that lie in `tile`.
  dng_rect Overlap(const dng_rect& tile) const;
  /// The end of its planes, in an image that has that many.
  uint32_t EndPlane(uint32_t imagePlanes) const;
  dng_point Pitch() const { return {SafeCast<int32_t>(fRowPitch), SafeCast<int32_t>(fColPitch)}; }

  dng_rect fArea;  ///< Empty stands for the whole image, but cannot be saved.
  uint32_t fPlane = 0;
  uint32_t fPlanes = 1;
  uint32_t fRowPitch = 1;
  uint32_t fColPitch = 1;
};

/// Top, left, bottom and right.
dng_rect ReadRect(dng_stream& stream);
void PutRect(dng_stream& stream, const dng_rect& rect);

/// What black is in the image that an opcode runs on, out of 65535. In stage 1 it is not known yet, and taken as 0.
uint16_t BlackLevelFor(const dng_opcode& opcode, const dng_negative& negative);

/// An opcode that changes the samples that a dng_area_spec selects, plane by plane.
class dng_area_opcode : public dng_inplace_opcode {
 public:
  const dng_area_spec& AreaSpec() const { return fAreaSpec; }

  PixelType BufferPixelType(PixelType) override { return PixelType::kFloat; }
  dng_rect ModifiedBounds(const dng_rect& imageBounds) override { return fAreaSpec.Overlap(imageBounds); }
  void ProcessArea(dng_negative& negative, uint32_t threadIndex, dng_pixel_buffer& buffer, const dng_rect& dstArea,
                   const dng_rect& imageBounds) final;

 protected:
  struct PlaneWork {
    dng_pixel_buffer& fBuffer;  ///< Its column step is 1.
    dng_rect fArea;             ///< From dng_area_spec::Overlap; never empty.
    uint32_t fPlane;
    uint16_t fBlackLevel;
    dng_rect fImageBounds;
  };

  dng_area_opcode(uint32_t id, const dng_area_spec& areaSpec);
  /// Reads as far as the end of the area.
  dng_area_opcode(uint32_t id, dng_stream& stream);

  /// `ownBytes` is the size of what follows the area.
  void RequireDataSize(uint64_t ownBytes) const;
  void PutSizeAndArea(dng_stream& stream, uint64_t ownBytes) const;

  virtual void ProcessPlane(const PlaneWork& work) const = 0;

 private:
  uint32_t fStoredDataSize = 0;
  dng_area_spec fAreaSpec;
};
