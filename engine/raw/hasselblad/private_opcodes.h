#pragma once

// Corrections that only Hasselblad's sensor calibration calls for. They run on the stage-1 image with the other
// opcodes of the first list, which is always applied, so none of them is ever written to a file.

#include <array>
#include <cstdint>
#include <vector>

#include "negative/opcodes/opcode.h"

struct dng_area_spec;
class dng_opcode_list;
class dng_pixel_buffer;

/// Repairs the codes that the camera keeps for its own use: 0x8000 to 0x9FFF were clipped highlights, 0xA000 up
/// were below black.
class dng_opcode_HasselbladSignedSpecialRange final : public dng_filter_opcode {
 public:
  dng_opcode_HasselbladSignedSpecialRange() : dng_filter_opcode(kOpcodePrivate, kDNGVersion1_4) {}

  PixelType BufferPixelType(PixelType) override { return PixelType::kUint16; }
  void ProcessArea(dng_negative& negative, uint32_t threadIndex, dng_pixel_buffer& src, dng_pixel_buffer& dst,
                   const dng_rect& dstArea, const dng_rect& imageBounds) override;
};

/// Undoes the charge that leaks between neighbouring pixels, with weights that the camera measured for each row.
class dng_opcode_HasselbladDiffusion final : public dng_filter_opcode {
 public:
  /// The weights of one row: entries 0-9 for its even columns, 10-19 for its odd ones. Within each half: 0 the
  /// non-linearity that brighter neighbours above and below add; 1-5 the bases of the neighbours above and to the
  /// left, of the pixel itself, and of those to the right and below; 6-9 the slopes per column of those above, to
  /// the left, to the right and below.
  using RowRecord = std::array<float, 20>;

  explicit dng_opcode_HasselbladDiffusion(std::vector<RowRecord> rows);

  uint32_t RowCount() const { return static_cast<uint32_t>(fRows.size()); }
  const RowRecord& Row(uint32_t index) const { return fRows[index]; }

  PixelType BufferPixelType(PixelType) override { return PixelType::kFloat; }
  dng_rect SrcArea(const dng_rect& dstArea, const dng_rect& imageBounds) override;
  void ProcessArea(dng_negative& negative, uint32_t threadIndex, dng_pixel_buffer& src, dng_pixel_buffer& dst,
                   const dng_rect& dstArea, const dng_rect& imageBounds) override;

 private:
  std::vector<RowRecord> fRows;
};

/// Measures the step in level between the two halves of a sensor that is read out through two channels, on a strip
/// of 16 columns each side of the seam, and removes it with the correction that explains it best: an offset for each
/// colour of the mosaic, an offset that depends on the level, or one that changes along the rows.
class dng_opcode_HasselbladStitch final : public dng_opcode {
 public:
  enum class Kind : int32_t { kNone = 0, kOffsets = 1, kLevelCurve = 2, kRowRamp = 3 };

  struct Correction {
    Kind fKind = Kind::kNone;
    int32_t fDegree = 0;  ///< Of the polynomial of a level curve or row ramp; 3 for offsets.
    /// Offsets: one for each colour of the cell, index 2 x row parity + column parity. Otherwise c0, c1, c2, 0.
    std::array<double, 4> fCoefficients{};
    double fScore = 0;
  };

  /// One row and one column parity of the strip, as three windows of eight samples: left of the seam, across it
  /// and right of it.
  struct RawEntry {
    bool fUsable = false;
    double fLeft = 0;
    double fMiddle = 0;
    double fRight = 0;
  };
  struct SmoothEntry {
    bool fUsable = false;
    double fLeft = 0;
    double fRight = 0;
  };

  /// `left` ends at the seam column, where `right` begins; both span the same rows. `sigma` is the noise of the dark
  /// strip and `black` the black level of the raw data, in code values.
  dng_opcode_HasselbladStitch(const dng_rect& left, const dng_rect& right, double sigma, double black,
                              uint32_t modelCode);

  void Apply(dng_host& host, dng_negative& negative, std::unique_ptr<dng_image>& image) override;

  /// The correction that the last Apply chose.
  const Correction& Chosen() const { return fBest; }
  double Threshold() const { return fThreshold; }

  /// Fills `raw` and `smooth`, one entry per strip row and column parity (index 2 x row + parity), from the
  /// samples up to `level` above black. False when too few rows pass for the smoothed table to be used.
  bool MeasureSeamStrip(const dng_pixel_buffer& strip, std::vector<RawEntry>& raw, std::vector<SmoothEntry>& smooth,
                        double level) const;
  void FitSeamLevelCurve(dng_host& host, const dng_pixel_buffer& strip);
  void FitSeamRowRamp(dng_host& host, const dng_pixel_buffer& strip);
  void FitSeamOffsets(dng_host& host, const dng_pixel_buffer& strip);
  /// (improved + 1) / (worsened + 1) over the usable raw entries; -1 when the correction worsens too many entries of
  /// a band of rows or of colours.
  double ScoreSeamCorrection(const Correction& correction, const dng_pixel_buffer& strip,
                             const std::vector<RawEntry>& raw) const;

 private:
  void Keep(const Correction& candidate);
  /// The colour of the cell of a strip entry.
  uint32_t ColourIndex(const dng_pixel_buffer& strip, uint32_t row, uint32_t parity) const;
  void ApplyCorrection(dng_host& host, dng_negative& negative, std::unique_ptr<dng_image>& image) const;

  dng_rect fLeft;
  dng_rect fRight;
  double fSigma;
  double fBlack;
  uint32_t fModelCode;
  double fThreshold;  ///< The largest step that is believed, in code values.
  Correction fBest;
};

/// A level `m` corrected by half of the step `c0 + c1 m + c2 m^2` between the two sides of a seam, taken from the
/// left side (`sign` -1) or given to the right (+1); the correction fades out towards 2048, from which levels stay.
double SeamCurveLevel(double m, const std::array<double, 3>& c, double sign);

/// Appends the two tables of such a correction, for the areas left and right of the seam.
void AppendSeamCurve(dng_opcode_list& list, const std::array<double, 3>& c, const dng_rect& left,
                     const dng_rect& right);

/// Appends the offsets of a step that changes along the seam: half of `c0 + c1 y + c2 y^2` for each row, with `y`
/// counted so that the first row of the areas is `firstY`.
void AppendSeamRows(dng_opcode_list& list, const std::array<double, 3>& c, int32_t firstY, const dng_rect& left,
                    const dng_rect& right);

/// Every `pitch`-th row and column of `rect`, in the first plane.
dng_area_spec PitchedArea(const dng_rect& rect, uint32_t pitch);
