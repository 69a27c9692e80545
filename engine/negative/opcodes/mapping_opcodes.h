#pragma once

// The opcodes of simple arithmetic. In stage 1 their numbers are in the image's code values, later in fractions of
// white.

#include <cstdint>
#include <span>
#include <vector>

#include "negative/opcodes/area_opcode.h"

class dng_opcode_TrimBounds final : public dng_opcode {
 public:
  explicit dng_opcode_TrimBounds(const dng_rect& bounds) : dng_opcode(kOpcodeTrimBounds), fBounds(bounds) {}
  explicit dng_opcode_TrimBounds(dng_stream& stream);

  void PutData(dng_stream& stream) const override;
  void Apply(dng_host& host, dng_negative& negative, std::unique_ptr<dng_image>& image) override;

 private:
  dng_rect fBounds;
};

/// Looks up 16-bit levels. The last entry serves all higher ones.
class dng_opcode_MapTable final : public dng_area_opcode {
 public:
  dng_opcode_MapTable(const dng_area_spec& areaSpec, std::span<const uint16_t> entries);
  explicit dng_opcode_MapTable(dng_stream& stream);

  void PutData(dng_stream& stream) const override;
  PixelType BufferPixelType(PixelType) override { return PixelType::kUint16; }
  void Prepare(dng_negative& negative, const OpcodeRun& run) override;

 private:
  void ProcessPlane(const PlaneWork& work) const override;

  std::vector<uint16_t> fEntries;
  /// For every level, allowing for black. Needed only where the entries will not do as they are.
  std::unique_ptr<dng_memory_block> fBlackAdjustedTable;
};

/// Below black the polynomial goes on with odd symmetry.
class dng_opcode_MapPolynomial : public dng_area_opcode {
 public:
  static constexpr uint32_t kMaxDegree = 8;

  /// The constant term comes first.
  dng_opcode_MapPolynomial(const dng_area_spec& areaSpec, std::span<const double> coefficients);
  explicit dng_opcode_MapPolynomial(dng_stream& stream);

  void PutData(dng_stream& stream) const override;
  PixelType BufferPixelType(PixelType imagePixelType) override;

 protected:
  /// The coefficients are for samples with white at 1.
  virtual void MapPlane(const PlaneWork& work, std::span<const float> coefficients) const;

 private:
  void ProcessPlane(const PlaneWork& work) const final { MapPlane(work, fWorkingCoefficients); }

  std::vector<double> fCoefficients;
  std::vector<float> fWorkingCoefficients;
};

/// Gives each selected row or column its own offset or gain.
class dng_per_line_opcode : public dng_area_opcode {
 public:
  /// `id` is one of the four such opcodes.
  dng_per_line_opcode(OpcodeID id, const dng_area_spec& areaSpec, std::vector<float> values);
  dng_per_line_opcode(OpcodeID id, dng_stream& stream);

  void PutData(dng_stream& stream) const override;
  PixelType BufferPixelType(PixelType imagePixelType) override;

 private:
  bool IsPerRow() const { return ID() == kOpcodeDeltaPerRow || ID() == kOpcodeScalePerRow; }
  bool IsDelta() const { return ID() == kOpcodeDeltaPerRow || ID() == kOpcodeDeltaPerColumn; }
  uint32_t LineCount() const;
  void ProcessPlane(const PlaneWork& work) const override;
  void MapLines(const PlaneWork& work, auto map) const;

  std::vector<float> fValues;
  float fDeltaScale = 1;
};

template <OpcodeID kID>
class dng_per_line_opcode_of final : public dng_per_line_opcode {
 public:
  dng_per_line_opcode_of(const dng_area_spec& areaSpec, std::vector<float> values)
      : dng_per_line_opcode(kID, areaSpec, std::move(values)) {}
  explicit dng_per_line_opcode_of(dng_stream& stream) : dng_per_line_opcode(kID, stream) {}
};

using dng_opcode_DeltaPerRow = dng_per_line_opcode_of<kOpcodeDeltaPerRow>;
using dng_opcode_DeltaPerColumn = dng_per_line_opcode_of<kOpcodeDeltaPerColumn>;
using dng_opcode_ScalePerRow = dng_per_line_opcode_of<kOpcodeScalePerRow>;
using dng_opcode_ScalePerColumn = dng_per_line_opcode_of<kOpcodeScalePerColumn>;
