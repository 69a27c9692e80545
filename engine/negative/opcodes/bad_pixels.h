#pragma once

#include <cstdint>
#include <vector>

#include "negative/opcodes/opcode.h"

/// Repairs pixels of a one-plane, 16-bit Bayer mosaic from others of their own colour.
class dng_bad_pixel_opcode : public dng_filter_opcode {
 public:
  dng_point SrcRepeat() override { return {2, 2}; }
  void Prepare(dng_negative& negative, const OpcodeRun& run) override;

 protected:
  using dng_filter_opcode::dng_filter_opcode;

  bool IsGreen(dng_point pixel) const;

  uint32_t fBayerPhase = 0;  ///< 0 and 3 have green at (0, 0).
};

/// For sensors that mark their bad pixels with a certain value.
class dng_opcode_FixBadPixelsConstant final : public dng_bad_pixel_opcode {
 public:
  dng_opcode_FixBadPixelsConstant(uint32_t constant, uint32_t bayerPhase);
  explicit dng_opcode_FixBadPixelsConstant(dng_stream& stream);

  void PutData(dng_stream& stream) const override;
  dng_rect SrcArea(const dng_rect& dstArea, const dng_rect& imageBounds) override;
  void ProcessArea(dng_negative& negative, uint32_t threadIndex, dng_pixel_buffer& src, dng_pixel_buffer& dst,
                   const dng_rect& dstArea, const dng_rect& imageBounds) override;

 private:
  uint32_t fConstant = 0;
};

class dng_bad_pixel_list {
 public:
  dng_bad_pixel_list() = default;
  dng_bad_pixel_list(std::vector<dng_point> points, std::vector<dng_rect> rects);

  /// Sorted from the top, and then from the left.
  const std::vector<dng_point>& Points() const { return fPoints; }
  const std::vector<dng_rect>& Rects() const { return fRects; }

  /// The defects that touch an area.
  dng_bad_pixel_list Within(const dng_rect& area) const;

  /// Whether no other defect lies within that many rows and columns. For a rectangle, points do not count.
  bool PointIsIsolated(dng_point point, int32_t radius) const;
  bool RectIsIsolated(const dng_rect& rect, int32_t radius) const;
  bool HasPoint(dng_point point) const;
  bool IsInRect(dng_point point) const;

 private:
  size_t CountRectsTouching(const dng_rect& area) const;

  std::vector<dng_point> fPoints;
  std::vector<dng_rect> fRects;
};

class dng_opcode_FixBadPixelsList final : public dng_bad_pixel_opcode {
 public:
  dng_opcode_FixBadPixelsList(dng_bad_pixel_list list, uint32_t bayerPhase);
  explicit dng_opcode_FixBadPixelsList(dng_stream& stream);

  void PutData(dng_stream& stream) const override;
  dng_rect SrcArea(const dng_rect& dstArea, const dng_rect& imageBounds) override;
  void ProcessArea(dng_negative& negative, uint32_t threadIndex, dng_pixel_buffer& src, dng_pixel_buffer& dst,
                   const dng_rect& dstArea, const dng_rect& imageBounds) override;

 private:
  /// Returns whether there were any.
  bool RepairPoints(dng_pixel_buffer& pixels, const dng_bad_pixel_list& nearby, const dng_rect& area,
                    const dng_rect& imageBounds) const;
  void RepairRect(dng_pixel_buffer& pixels, const dng_bad_pixel_list& nearby, const dng_rect& rect,
                  const dng_rect& tile, const dng_rect& imageBounds) const;

  dng_bad_pixel_list fList;
};
