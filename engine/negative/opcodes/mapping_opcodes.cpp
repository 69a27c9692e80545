/*
 * Trims an image, or maps its samples through a table, a polynomial, or an offset or gain for each
 * line. The stream constructors check counts and sizes before they read the values, and PutData
 * writes the same layout back. Before samples are mapped, BufferPixelType converts coefficients
 * and offsets to the scale of the buffer, and the table's Prepare allows for black. ProcessPlane
 * then works on one plane of one area, whose top left corner must be a selected pixel, as the
 * pitches are counted from there.
 */
#include "negative/opcodes/mapping_opcodes.h"

#include <algorithm>

#include "foundation/image/image.h"
#include "foundation/routines/reference_kernels.h"
#include "negative/read_block.h"

namespace {

constexpr uint32_t kRectSize = 16;
constexpr uint32_t kLevelCount = 65536;

/// The size of a count and the values that follow it.
template <class T>
uint64_t ListSize(uint64_t count) {
  // The 64-bit count keeps the product from wrapping for a count fresh from a stream, which is not
  // yet checked against a limit.
  return sizeof(uint32_t) + count * sizeof(T);
}

/// The code value of white.
double CodeRange(PixelType type) {
  if (type == PixelType::kFloat) return 1;
  RequireFormat(type == PixelType::kUint16 || type == PixelType::kUint32, "An opcode does not suit the pixel type");
  return PixelRange(type);
}

}  // namespace

dng_opcode_TrimBounds::dng_opcode_TrimBounds(dng_stream& stream) : dng_opcode(kOpcodeTrimBounds, stream) {
  RequireFormat(stream.Get_uint32() == kRectSize, "An opcode has the wrong size");
  fBounds = ReadRect(stream);
  RequireFormat(fBounds.NotEmpty(), "An opcode has an empty area");
}

void dng_opcode_TrimBounds::PutData(dng_stream& stream) const {
  stream.Put_uint32(kRectSize);
  PutRect(stream, fBounds);
}

void dng_opcode_TrimBounds::Apply(dng_host&, dng_negative&, std::unique_ptr<dng_image>& image) {
  // The emptiness test is repeated here because bounds given directly to the constructor have not
  // been through it.
  RequireFormat(fBounds.NotEmpty() && image->Bounds().Contains(fBounds), "Trimming beyond the image");
  image->Trim(fBounds);
}

dng_opcode_MapTable::dng_opcode_MapTable(const dng_area_spec& areaSpec, std::span<const uint16_t> entries)
    : dng_area_opcode(kOpcodeMapTable, areaSpec), fEntries(entries.begin(), entries.end()) {
  Require(!entries.empty() && entries.size() <= kLevelCount);
}

dng_opcode_MapTable::dng_opcode_MapTable(dng_stream& stream) : dng_area_opcode(kOpcodeMapTable, stream) {
  const uint32_t count = stream.Get_uint32();
  RequireDataSize(ListSize<uint16_t>(count));
  // An empty table would make the index of its last entry wrap around.
  RequireFormat(count != 0 && count <= kLevelCount, "Bad size of table");
  fEntries = ReadValues<uint16_t>(stream, count);
}

void dng_opcode_MapTable::PutData(dng_stream& stream) const {
  PutSizeAndArea(stream, ListSize<uint16_t>(fEntries.size()));
  stream.Put_uint32(static_cast<uint32_t>(fEntries.size()));
  for (const uint16_t entry : fEntries) stream.Put_uint16(entry);
}

void dng_opcode_MapTable::Prepare(dng_negative& negative, const OpcodeRun& run) {
  // A table from an earlier run may belong to another black level. Without one, ProcessPlane uses
  // the entries directly.
  fBlackAdjustedTable.reset();
  const double black = BlackLevelFor(*this, negative);
  if (black == 0) return;

  // The table is meant for levels that start at 0, so the span from black to white is stretched to
  // the full range and shrunk again afterwards. With black at 13107 the range is 0.8, and level
  // 65535 looks up (65535 - 13107) / 0.8, or 65535 again.
  const double range = (UINT16_MAX - black) / UINT16_MAX;
  const auto entryAt = [&](double level) {
    return fEntries[std::min<size_t>(RoundTo<uint16_t>(level), fEntries.size() - 1)];
  };
  fBlackAdjustedTable = run.fAllocator.Allocate(kLevelCount * sizeof(uint16_t));
  for (uint32_t level = 0; uint16_t& adjusted : fBlackAdjustedTable->Span<uint16_t>()) {
    const double x = (level++ - black) / range;
    // Below black the curve is mirrored through its first entry. With black at 13107, level 12307
    // gives x = -1000; if entry 0 is 0 and entry 1000 is 1500, y is -1500 and the result 13107 -
    // 1200 = 11907.
    const double y = x >= 0 ? entryAt(x) : 2.0 * fEntries[0] - entryAt(-x);
    adjusted = RoundTo<uint16_t>(black + y * range);
  }
}

void dng_opcode_MapTable::ProcessPlane(const PlaneWork& work) const {
  const std::span<const uint16_t> table =
      fBlackAdjustedTable ? fBlackAdjustedTable->Span<uint16_t>() : std::span(fEntries);
  const size_t width = work.fArea.W();
  const size_t colPitch = AreaSpec().fColPitch;
  const auto plane = work.fBuffer.Stack<uint16_t>(work.fArea.t, work.fArea.l, work.fPlane)[0];
  for (size_t row = 0; row < work.fArea.H(); row += AreaSpec().fRowPitch) {
    uint16_t* const levels = plane.Row(row);
    for (size_t col = 0; col < width; col += colPitch)
      levels[col] = table[std::min<size_t>(levels[col], table.size() - 1)];
  }
}

dng_opcode_MapPolynomial::dng_opcode_MapPolynomial(const dng_area_spec& areaSpec, std::span<const double> coefficients)
    : dng_area_opcode(kOpcodeMapPolynomial, areaSpec), fCoefficients(coefficients.begin(), coefficients.end()) {
  // Cuts terms beyond the highest degree and pads shorter lists, even an empty one, with zeros.
  // The loop then strips the zeros at the end but leaves one term, so PutData can subtract 1 from
  // the size.
  fCoefficients.resize(kMaxDegree + 1);
  while (fCoefficients.size() > 1 && fCoefficients.back() == 0) fCoefficients.pop_back();
}

dng_opcode_MapPolynomial::dng_opcode_MapPolynomial(dng_stream& stream) : dng_area_opcode(kOpcodeMapPolynomial, stream) {
  const uint32_t degree = stream.Get_uint32();
  // This must precede the uses of degree + 1, which would wrap to 0 for the largest value.
  RequireFormat(degree <= kMaxDegree, "A polynomial has too high a degree");
  RequireDataSize(ListSize<double>(degree + 1));
  fCoefficients = ReadValues<double>(stream, degree + 1);
}

void dng_opcode_MapPolynomial::PutData(dng_stream& stream) const {
  PutSizeAndArea(stream, ListSize<double>(fCoefficients.size()));
  stream.Put_uint32(static_cast<uint32_t>(fCoefficients.size() - 1));
  for (const double coefficient : fCoefficients) stream.Put_real64(coefficient);
}

PixelType dng_opcode_MapPolynomial::BufferPixelType(PixelType imagePixelType) {
  const double range = Stage() == 1 ? CodeRange(imagePixelType) : 1;
  fWorkingCoefficients.clear();
  // With x = range * s, dividing the result by the range multiplies the term of degree n by
  // range^(n - 1). For a range of 65535 the constant is divided by 65535, the linear term is kept
  // and the square one is multiplied by 65535.
  for (double scale = 1 / range; const double coefficient : fCoefficients) {
    fWorkingCoefficients.push_back(static_cast<float>(coefficient * scale));
    scale *= range;
  }
  return PixelType::kFloat;
}

void dng_opcode_MapPolynomial::MapPlane(const PlaneWork& work, std::span<const float> coefficients) const {
  gReferenceKernels.PolynomialArea32(work.fBuffer.Stack<float>(work.fArea.t, work.fArea.l, work.fPlane)[0],
                                     SizeOf(work.fArea), AreaSpec().Pitch(), coefficients, work.fBlackLevel);
}

dng_per_line_opcode::dng_per_line_opcode(OpcodeID id, const dng_area_spec& areaSpec, std::vector<float> values)
    : dng_area_opcode(id, areaSpec), fValues(std::move(values)) {
  Require(areaSpec.fArea.NotEmpty() && fValues.size() == LineCount());
}

dng_per_line_opcode::dng_per_line_opcode(OpcodeID id, dng_stream& stream) : dng_area_opcode(id, stream) {
  // The count must match the area, so the number of values read never rests on the stream's count
  // alone.
  RequireFormat(stream.Get_uint32() == LineCount(), "An opcode has the wrong number of values");
  RequireDataSize(ListSize<float>(LineCount()));
  fValues = ReadValues<float>(stream, LineCount());
}

uint32_t dng_per_line_opcode::LineCount() const {
  const dng_area_spec& spec = AreaSpec();
  // Rounds up because the first line always counts: 10 rows at a pitch of 4 select rows 0, 4 and
  // 8.
  return IsPerRow() ? CeilDivide(spec.fArea.H(), spec.fRowPitch) : CeilDivide(spec.fArea.W(), spec.fColPitch);
}

void dng_per_line_opcode::PutData(dng_stream& stream) const {
  PutSizeAndArea(stream, ListSize<float>(fValues.size()));
  stream.Put_uint32(LineCount());
  for (const float value : fValues) stream.Put_real32(value);
}

PixelType dng_per_line_opcode::BufferPixelType(PixelType imagePixelType) {
  if (IsDelta()) fDeltaScale = static_cast<float>(1 / CodeRange(imagePixelType));
  return PixelType::kFloat;
}

void dng_per_line_opcode::MapLines(const PlaneWork& work, auto map) const {
  const dng_area_spec& spec = AreaSpec();
  const dng_rect& area = work.fArea;
  const size_t colPitch = spec.fColPitch;
  const size_t cols = CeilDivide(area.W(), spec.fColPitch);
  const auto plane = work.fBuffer.Stack<float>(area.t, area.l, work.fPlane)[0];
  // The area may be just a part of the opcode's, so its first value is found by distance: with the
  // opcode starting at row 10 and a pitch of 2, a part from row 20 begins at value 5.
  const float* values =
      &fValues[IsPerRow() ? (area.t - spec.fArea.t) / spec.fRowPitch : (area.l - spec.fArea.l) / spec.fColPitch];

  for (size_t row = 0; row < area.H(); row += spec.fRowPitch) {
    float* const samples = plane.Row(row);
    const auto mapRow = [&](auto valueAt) {
      for (size_t i = 0; i < cols; ++i) samples[i * colPitch] = Clamp(map(samples[i * colPitch], valueAt(i)), -1, 1);
    };
    if (IsPerRow()) {
      // The capture is evaluated once per row, so the pointer moves on by one value for each
      // selected row. For columns it stays put, as every row uses the same values.
      mapRow([value = *values++](size_t) { return value; });
    } else {
      mapRow([values](size_t i) { return values[i]; });
    }
  }
}

void dng_per_line_opcode::ProcessPlane(const PlaneWork& work) const {
  const float black = static_cast<float>(work.fBlackLevel) / UINT16_MAX;
  if (IsDelta()) {
    // The offset shrinks with the span above black: with black at 0.2, an offset of 0.1 adds 0.08.
    MapLines(work, [scale = fDeltaScale * (1 - black)](float x, float delta) { return x + scale * delta; });
  } else {
    // Black is the fixed point of the gain: with black at 0.2, a gain of 2 takes 0.5 to 0.8.
    MapLines(work, [black](float x, float gain) { return (x - black) * gain + black; });
  }
}
