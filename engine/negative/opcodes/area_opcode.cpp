/*
 * Handles opcodes that alter a regular grid of samples within a rectangle and a range of planes.
 * The specification is checked as it is read, and a derived opcode can then compare the stored
 * size with that of its own data. For a tile, ProcessArea narrows the rectangle to the part that
 * starts on the grid, and hands the planes one after another to ProcessPlane.
 */
#include "negative/opcodes/area_opcode.h"

#include <algorithm>
#include <utility>

#include "foundation/image/pixel_buffer.h"
#include "foundation/streams/stream.h"
#include "negative/negative.h"

namespace {

/// Narrows [start, end), which lies at or after `origin`, to its first and last grid lines. The result may be empty.
std::pair<int32_t, int32_t> OnGrid(int32_t start, int32_t end, int32_t origin, int64_t pitch) {
  const int64_t first = origin + RoundUpToMultiple(int64_t{start} - origin, pitch);
  if (first >= end) return {};
  return {static_cast<int32_t>(first), static_cast<int32_t>(first + RoundDownToMultiple(end - first - 1, pitch) + 1)};
}

}  // namespace

dng_rect ReadRect(dng_stream& stream) {
  // Braces evaluate the four reads from left to right, which the order in the stream depends on; a
  // call with parentheses would not.
  return {stream.Get_int32(), stream.Get_int32(), stream.Get_int32(), stream.Get_int32()};
}

void PutRect(dng_stream& stream, const dng_rect& rect) {
  for (const int32_t edge : {rect.t, rect.l, rect.b, rect.r}) stream.Put_int32(edge);
}

uint16_t BlackLevelFor(const dng_opcode& opcode, const dng_negative& negative) {
  return opcode.Stage() >= 2 ? negative.Stage3BlackLevel() : 0;
}

dng_area_spec dng_area_spec::Read(dng_stream& stream) {
  dng_area_spec spec{ReadRect(stream), stream.Get_uint32(), stream.Get_uint32(), stream.Get_uint32(),
                     stream.Get_uint32()};
  // A pitch beyond the area selects just its first line, as does a pitch equal to the extent. An
  // area without rows or columns cuts a pitch to 0, which the check below refuses.
  spec.fRowPitch = std::min(spec.fRowPitch, spec.fArea.H());
  spec.fColPitch = std::min(spec.fColPitch, spec.fArea.W());
  RequireFormat(spec.fPlanes != 0 && spec.fRowPitch != 0 && spec.fColPitch != 0, "An opcode has an empty area");
  return spec;
}

void dng_area_spec::Put(dng_stream& stream) const {
  PutRect(stream, fArea);
  for (const uint32_t value : {fPlane, fPlanes, fRowPitch, fColPitch}) stream.Put_uint32(value);
}

dng_rect dng_area_spec::Overlap(const dng_rect& tile) const {
  if (fArea.IsEmpty()) return tile;
  const dng_rect both = fArea & tile;
  if (both.IsEmpty()) return {};
  const auto [top, bottom] = OnGrid(both.t, both.b, fArea.t, fRowPitch);
  const auto [left, right] = OnGrid(both.l, both.r, fArea.l, fColPitch);
  return dng_rect(top, left, bottom, right) & both;
}

uint32_t dng_area_spec::EndPlane(uint32_t imagePlanes) const {
  // If the sum overflows, the end becomes 0 and the loop over planes does not run.
  return std::min(SafeAddChecked(fPlane, fPlanes).value_or(0), imagePlanes);
}

dng_area_opcode::dng_area_opcode(uint32_t id, const dng_area_spec& areaSpec)
    : dng_inplace_opcode(id), fAreaSpec(areaSpec) {
  Require(areaSpec.fRowPitch != 0 && areaSpec.fColPitch != 0);
}

dng_area_opcode::dng_area_opcode(uint32_t id, dng_stream& stream)
    : dng_inplace_opcode(id, stream), fStoredDataSize(stream.Get_uint32()), fAreaSpec(dng_area_spec::Read(stream)) {}

void dng_area_opcode::RequireDataSize(uint64_t ownBytes) const {
  RequireFormat(fStoredDataSize == dng_area_spec::kDataSize + ownBytes, "An opcode has the wrong size");
}

void dng_area_opcode::PutSizeAndArea(dng_stream& stream, uint64_t ownBytes) const {
  stream.Put_uint32(SafeAdd(dng_area_spec::kDataSize, ownBytes));
  fAreaSpec.Put(stream);
}

void dng_area_opcode::ProcessArea(dng_negative& negative, uint32_t, dng_pixel_buffer& buffer, const dng_rect& dstArea,
                                  const dng_rect& imageBounds) {
  const dng_rect overlap = fAreaSpec.Overlap(dstArea);
  if (overlap.IsEmpty()) return;
  for (uint32_t plane = fAreaSpec.fPlane; plane < fAreaSpec.EndPlane(buffer.Planes()); ++plane) {
    ProcessPlane({buffer, overlap, plane, BlackLevelFor(*this, negative), imageBounds});
  }
}
